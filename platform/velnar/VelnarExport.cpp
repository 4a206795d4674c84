#include "EngineInterface.h"

// Placeholder until the engine lands: no engine is handed out.
extern "C" __attribute__((visibility("default"))) int InitVelnar(IEngine **engine)
{
    if (engine)
        *engine = nullptr;
    return VE_ENOSYS;
}
