#ifndef SETSPACECREATWIZARD_H
#define SETSPACECREATWIZARD_H

#include <QWizardPage>

class CLimitSpinBox;
class CWizardCreatPartition;
class QComboBox;
class QFrame;

// "Enter Partition Size": the disk after the change, the new partition's block in a frame of
// its own, and four sizes (region, new partition, free space before and after) in one unit.
class setSpaceCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit setSpaceCreatWizard(CWizardCreatPartition *wizard);

    // Unit index of the four combo boxes: 0 GB, 1 MB.
    int unit() const;
    // Sectors shown in the current unit, and a typed value back to sectors.
    static double toUnit(qint64 sectors, int unit);
    static qint64 fromUnit(double value, int unit);

    QWidget *m_barArea;
    QFrame *m_blockFrame;
    CLimitSpinBox *m_sizeBeforeBox;  // "Partition Size Before:", read only
    CLimitSpinBox *m_sizeAfterBox;   // "Partition Size After:"
    CLimitSpinBox *m_freeBeforeBox;  // "Unallocated Space Before:"
    CLimitSpinBox *m_freeAfterBox;   // "Unallocated Space After:"
    QComboBox *m_unitBoxes[4];

signals:
    void diskSizeChanged(qint64 length);
    void sendChangeValueShow(int unit);

public slots:
    void unitChanged(int unit);

private:
    CWizardCreatPartition *m_wizard;
};

#endif // SETSPACECREATWIZARD_H
