/*
 * Gives a C caller a new engine over the discovered disks, or an error code, with *engine null if
 * allocation fails.
 */
#include "DiskSet.h"
#include "Engine.h"
#include "EngineInterface.h"

#include <new>

extern "C" __attribute__((visibility("default"))) int InitVelnar(IEngine **engine)
{
    if (!engine)
        return VE_EINVAL;
    *engine = nullptr;
    auto *made = new (std::nothrow) velnar::Engine(velnar::DiskSet::discover(velnar::DiskSet::libraryFolder()));
    if (!made)
        return VE_ALLOC_MEMORY;
    *engine = made;
    return VE_OK;
}
