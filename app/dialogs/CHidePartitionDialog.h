#ifndef CHIDEPARTITIONDIALOG_H
#define CHIDEPARTITIONDIALOG_H

#include "CPropertyDialogFrame.h"

// Hides (hideFlag non-zero) or unhides (hideFlag 0) one partition: queues OpAddHide. Unhiding
// gives the partition the lowest free letter from C to Z, or none.
class CHidePartitionDialog : public CPropertyDialogFrame
{
    Q_OBJECT
public:
    CHidePartitionDialog(int diskIndex, int partIndex, quint8 hideFlag, QWidget *parent);
    ~CHidePartitionDialog() override;

public slots:
    void slotSure();
    void slotHelp();

private:
    // The letter for an unhidden partition from a free-letter mask (bit i = 'A' + i): the
    // lowest of C to Z, 0 when none is free.
    static char firstFreeLetter(quint32 mask);

    quint8 hideFlag;
};

#endif // CHIDEPARTITIONDIALOG_H
