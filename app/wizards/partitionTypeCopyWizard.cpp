/*
 * Builds the copy wizard's property page: a holder for the resulting disk above five captioned
 * inputs. The combo boxes are created without items, and only the label starts with a value. The
 * inputs are public members, so code outside the class can fill and read them.
 */
#include "partitionTypeCopyWizard.h"

#include "CWizardFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

partitionTypeCopyWizard::partitionTypeCopyWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Set Partition Properties"));
    setSubTitle(tr("Here you can set partition properties like file system.drive letter,etc."));
    m_barHolder = new QLabel;
    m_barHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_fileSystemBox = new QComboBox;
    m_labelEdit = new QLineEdit(tr("New Volume"));
    m_letterBox = new QComboBox;
    m_classBox = new QComboBox;
    m_clusterBox = new QComboBox;
    auto *grid = new QGridLayout;
    // The position in this list is the grid row: entry 2 puts the drive letter caption and
    // m_letterBox in row 2. A new property needs only one more entry.
    const QList<QPair<QString, QWidget *>> rows{{tr("File System: "), m_fileSystemBox},
                                                {tr("Partition Label: "), m_labelEdit},
                                                {tr("Drive Letter: "), m_letterBox},
                                                {tr("Partition Type: "), m_classBox},
                                                {tr("Cluster Size: "), m_clusterBox}};
    for (int i = 0; i < rows.size(); ++i) {
        rows.at(i).second->setFixedWidth(100);
        grid->addWidget(new QLabel(rows.at(i).first), i, 0);
        grid->addWidget(rows.at(i).second, i, 1);
    }
    grid->setVerticalSpacing(2);
    // Column 2 holds nothing and takes the spare width, so captions and inputs stay side by side
    // at the left.
    grid->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_barHolder);
    layout->addWidget(new QLabel(tr("Please set new partition format.")));
    // The grid has no parent until now; adding it to the page's layout also makes the page the
    // parent of its widgets.
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to review the changes, or click Cancel to exit.")));
}
