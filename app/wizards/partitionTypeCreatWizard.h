#ifndef PARTITIONTYPECREATWIZARD_H
#define PARTITIONTYPECREATWIZARD_H

#include <QWizardPage>

class QComboBox;
class QLineEdit;

// "Set Partition Format": file system, drive letter, partition class, cluster size, label.
class partitionTypeCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit partitionTypeCreatWizard(QWidget *parent = nullptr);

    QWidget *m_barArea;
    QComboBox *m_fileSystemBox;
    QComboBox *m_driveLetterBox;
    QComboBox *m_partitionTypeBox;
    QComboBox *m_clusterBox;
    QLineEdit *m_labelEdit;
};

#endif // PARTITIONTYPECREATWIZARD_H
