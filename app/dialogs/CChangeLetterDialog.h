#ifndef CCHANGELETTERDIALOG_H
#define CCHANGELETTERDIALOG_H

#include "CPropertyDialogFrame.h"

class QLineEdit;

// Changes the volume label of one partition (the class name says "Letter" for historical
// reasons; the drive letter is CChangeDriverDialog's): queues OpAddSetLabel.
class CChangeLetterDialog : public CPropertyDialogFrame
{
    Q_OBJECT
public:
    CChangeLetterDialog(int diskIndex, int partIndex, QWidget *parent);
    ~CChangeLetterDialog() override;

    // The label travels in 260 UTF-16 units with its terminating zero.
    static constexpr int kLabelUnits = 260;

public slots:
    void slotSure();
    void slotHelp();

private:
    void initVolumeLabel();
    // Why the engine refused the label, naming what the file system cannot hold; empty where
    // the code's own phrase says it.
    QString labelRefusal(int rc) const;

    QLineEdit *m_currentLabel = nullptr;
    QLineEdit *m_newLabel = nullptr;
};

#endif // CCHANGELETTERDIALOG_H
