#ifndef CCONVERTTYPEDIALOG_H
#define CCONVERTTYPEDIALOG_H

#include "CPropertyDialogFrame.h"

class QComboBox;
class QLabel;

// Queues the conversion of one partition's file system to NTFS, the only target offered.
// Whether the partition can be converted is the engine's decision, reported by the queue call.
class CConvertTypeDialog : public CPropertyDialogFrame
{
    Q_OBJECT
public:
    // diskIndex / partIndex are positions in the binding's cache, not engine numbers.
    CConvertTypeDialog(int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CConvertTypeDialog() override;

    void initFileSystem(int diskIndex, int partIndex);

public slots:
    void slotSure();
    void slotHelp();

private:
    QLabel *m_currentValue = nullptr;
    QComboBox *m_targetBox = nullptr;
};

#endif // CCONVERTTYPEDIALOG_H
