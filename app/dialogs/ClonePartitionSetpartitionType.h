#ifndef CLONEPARTITIONSETPARTITIONTYPE_H
#define CLONEPARTITIONSETPARTITIONTYPE_H

#include <QWidget>

class QComboBox;
class QLineEdit;

// The properties of the copy: class, drive letter and volume label, with a preview of the
// destination disk afterwards. File system and cluster size follow the source and are shown
// only.
class ClonePartitionSetpartitionType : public QWidget
{
    Q_OBJECT
public:
    explicit ClonePartitionSetpartitionType(QWidget *parent = nullptr);

    QWidget *previewHolder() const { return m_previewHolder; }
    QComboBox *fileSystemCombo() const { return m_fileSystem; }
    QLineEdit *labelEdit() const { return m_label; }
    QComboBox *driveLetterCombo() const { return m_driveLetter; }
    QComboBox *typeCombo() const { return m_type; }
    QComboBox *clusterCombo() const { return m_cluster; }

private:
    QWidget *m_previewHolder;
    QComboBox *m_fileSystem;
    QLineEdit *m_label;
    QComboBox *m_driveLetter;
    QComboBox *m_type;
    QComboBox *m_cluster;
};

#endif // CLONEPARTITIONSETPARTITIONTYPE_H
