#ifndef CCHANGEDRIVERDIALOG_H
#define CCHANGEDRIVERDIALOG_H

#include "CPropertyDialogFrame.h"

class QComboBox;
class QLabel;

// Changes the drive letter of one partition: queues OpAddChangeLetter with the chosen free
// letter, or with 0 ("None") to remove the letter.
class CChangeDriverDialog : public CPropertyDialogFrame
{
    Q_OBJECT
public:
    CChangeDriverDialog(int diskIndex, int partIndex, QWidget *parent);
    ~CChangeDriverDialog() override;

public slots:
    void slotSure();
    void slotHelp();

private:
    void initDriveLetter();
    void fillDriveLetterList();

    QLabel *m_currentLetter = nullptr;
    QComboBox *m_letterCombo = nullptr;
};

#endif // CCHANGEDRIVERDIALOG_H
