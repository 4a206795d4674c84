/*
 * Asks for the block through the shared disk selection page, then jumps directly to the complete
 * search's progress page, with no choice of search kind in between.
 */
#include "pageSelectDisk.h"

#include "CDiskFindPartition.h"

pageSelectDisk::pageSelectDisk(const Disks &disks, QWidget *parent)
    : CDiskSelectPage(disks, parent, staticMetaObject.className(),
                      {QT_TR_NOOP("Switch to Complete Search Mode"),
                       QT_TR_NOOP("Failed to find partition. Please select an unallocated space to start Complete Search."),
                       nullptr, QT_TR_NOOP("Click Next to start Complete Search, or click Cancel to exit.")},
                      true)
{
}

pageSelectDisk::~pageSelectDisk() = default;

int pageSelectDisk::nextId() const
{
    return CDiskFindPartition::PageFullProgress;
}
