/*
 * Builds the destination page of the copy wizard and picks the page that follows it. The disk list
 * comes from the same builder as on the source page, which also fills this page's holder and bar
 * vectors. The next page depends on the wizard's mode at the time of the call.
 */
#include "selectDestPartitionWizard.h"

#include "CGetDiskInfo.h"
#include "CWizardCopyPartition.h"
#include "CWizardFrame.h"
#include "Globals.h"
#include "selectSrcPartitionWizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

selectDestPartitionWizard::selectDestPartitionWizard(CWizardCopyPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Where to Create a Copy"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select where to create a copy.")));
    layout->addWidget(selectSrcPartitionWizard::buildDiskList(wizard->diskRecords(), m_holders, m_bars));
    m_spacerLabel = new QLabel;
    m_warningLabel = new QLabel(tr("Destiniation disk data will be over written,please confirm there is no important "
                                   "files saved in the destination disk."));
    m_warningLabel->setFixedWidth(565);
    m_warningLabel->setWordWrap(true);
    // Both labels start hidden and take no room in the row until other code shows them through the
    // public members.
    m_spacerLabel->hide();
    m_warningLabel->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(m_spacerLabel);
    row->addWidget(m_warningLabel);
    layout->addLayout(row);
    m_hintLabel = new QLabel(tr("Click Next to set new partition size, or click Cancel to exit."));
    layout->addWidget(m_hintLabel);
}

int selectDestPartitionWizard::nextId() const
{
    // The && binds before the ?:, so a partition copy goes to page 4, while another mode or a null
    // wizard goes to page 5.
    return m_wizard && m_wizard->mode() == CWizardCopyPartition::PartitionCopy ? 4 : 5;
}
