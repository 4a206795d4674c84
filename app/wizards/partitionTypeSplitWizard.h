#ifndef PARTITIONTYPESPLITWIZARD_H
#define PARTITIONTYPESPLITWIZARD_H

#include <QWizardPage>

#include <QStringList>

class QComboBox;
class QLineEdit;

// Format, volume label, drive letter, class and cluster size of the new partition (sample items).
class partitionTypeSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit partitionTypeSplitWizard(QWidget *parent = nullptr);


public slots:
    // Writes the boxes' texts into their fields; no item text is a number, so the combo-box
    // fields keep their indexes (confirmSplitWizard reads them as indexes).
    void setParInfo();

private:
    QComboBox *m_fileTypeBox;
    QStringList m_fileTypeItems;
    QStringList m_driveLetterItems;
    QStringList m_logicItems;
    QLineEdit *m_volumeEdit;
    QComboBox *m_driveLetterBox;
    QComboBox *m_logicBox;
    QComboBox *m_clusterBox;
};

#endif // PARTITIONTYPESPLITWIZARD_H
