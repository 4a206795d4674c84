#ifndef PAGESELECTDISK_H
#define PAGESELECTDISK_H

#include "CDiskSelectPage.h"

// After an automatic search found nothing: the unallocated block for a complete search. Disks
// without unallocated space are not shown.
class pageSelectDisk : public CDiskSelectPage
{
    Q_OBJECT
public:
    explicit pageSelectDisk(const Disks &disks, QWidget *parent = nullptr);
    ~pageSelectDisk() override;

    int nextId() const override;
};

#endif // PAGESELECTDISK_H
