#ifndef SETSPACERESIZEWIZARD_H
#define SETSPACERESIZEWIZARD_H

#include <QWizardPage>

class CLimitSpinBox;
class CWizardResizePartition;
class QComboBox;
class QLabel;

// Resize wizard, page 2: the disk after the change, the partition's block inside its free
// neighbourhood, and four sizes (before, after, free before, free after) in one unit.
class setSpaceResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit setSpaceResizeWizard(CWizardResizePartition *wizard);

    QLabel *m_afterFrame;
    QLabel *m_blockFrame;
    CLimitSpinBox *m_sizeBeforeBox;
    CLimitSpinBox *m_newSizeBox;
    CLimitSpinBox *m_freeBeforeBox;
    CLimitSpinBox *m_freeAfterBox;
    QComboBox *m_unitBoxes[4];

signals:
    void sendChangeValueShow(int index);

public slots:
    void unitChanged(int index);

private:
    CWizardResizePartition *m_wizard;
};

#endif // SETSPACERESIZEWIZARD_H
