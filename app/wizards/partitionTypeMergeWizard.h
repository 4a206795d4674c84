#ifndef PARTITIONTYPEMERGEWIZARD_H
#define PARTITIONTYPEMERGEWIZARD_H

#include <QWizardPage>

#include <QStringList>

// Where the merged partition's files go: a folder tree and fixed sample figures.
class partitionTypeMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit partitionTypeMergeWizard(QWidget *parent = nullptr);

public slots:
    void setParInfo();

private:
    QStringList m_fileTypeItems;
    QStringList m_driveLetterItems;
    QStringList m_logicItems;
};

#endif // PARTITIONTYPEMERGEWIZARD_H
