#ifndef PAGESELPARTITITON_H
#define PAGESELPARTITITON_H

#include "CDiskSelectPage.h"

// Where a manual search looks: one bar per disk, of which the user picks an unallocated block.
class PageSelPartititon : public CDiskSelectPage
{
    Q_OBJECT
public:
    explicit PageSelPartititon(const Disks &disks, QWidget *parent = nullptr);
    ~PageSelPartititon() override;

signals:
    void signalShowNext(int disk, int pos);
};

#endif // PAGESELPARTITITON_H
