#ifndef PARTITIONTYPECOPYWIZARD_H
#define PARTITIONTYPECOPYWIZARD_H

#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;

// Copy wizard, page 4: the destination disk after the copy and the copy's properties.
class partitionTypeCopyWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit partitionTypeCopyWizard(QWidget *parent = nullptr);

    QLabel *m_barHolder;
    QComboBox *m_fileSystemBox;
    QLineEdit *m_labelEdit;
    QComboBox *m_letterBox;
    QComboBox *m_classBox;
    QComboBox *m_clusterBox;
};

#endif // PARTITIONTYPECOPYWIZARD_H
