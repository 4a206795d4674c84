/*
 * Builds the create wizard's format page, with an area for the resulting disk and five inputs
 * below it. The combo boxes are created without items and the label starts as "New Volume". All of
 * these widgets are public members for code outside the class to fill and read.
 */
#include "partitionTypeCreatWizard.h"

#include "CWizardFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

partitionTypeCreatWizard::partitionTypeCreatWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Set Partition Format"));
    setSubTitle(tr("Here you can set partition format like file system.drive letter,etc."));

    // The area's own layout has zero margins, so a widget added to it can cover the fixed size
    // completely.
    m_barArea = new QWidget;
    m_barArea->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    (new QVBoxLayout(m_barArea))->setContentsMargins(0, 0, 0, 0);
    m_fileSystemBox = new QComboBox;
    m_driveLetterBox = new QComboBox;
    m_partitionTypeBox = new QComboBox;
    m_clusterBox = new QComboBox;
    m_labelEdit = new QLineEdit(tr("New Volume"));

    // Two caption and input pairs share a row, in columns 0 and 1 and columns 2 and 3, so five
    // inputs need three rows.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("File System: ")), 0, 0);
    grid->addWidget(m_fileSystemBox, 0, 1);
    grid->addWidget(new QLabel(tr("Drive Letter: ")), 0, 2);
    grid->addWidget(m_driveLetterBox, 0, 3);
    grid->addWidget(new QLabel(tr("Partition Type: ")), 1, 0);
    grid->addWidget(m_partitionTypeBox, 1, 1);
    grid->addWidget(new QLabel(tr("Cluster Size: ")), 1, 2);
    grid->addWidget(m_clusterBox, 1, 3);
    grid->addWidget(new QLabel(tr("Partition Label: ")), 2, 0);
    grid->addWidget(m_labelEdit, 2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_barArea);
    layout->addWidget(new QLabel(tr("Please set new partition format.")));
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to review the changes, or click Cancel to exit.")));
}
