/*
 * Builds the size page of the resize wizard and passes changes of unit on to the wizard. The page
 * holds the frames, size boxes and unit boxes as public members and does no size arithmetic of its
 * own. A change in one of the unit boxes is first announced by a signal and then handled by the
 * wizard's applyUnit.
 */
#include "setSpaceResizeWizard.h"

#include "CLimitSpinBox.h"
#include "CWizardFrame.h"
#include "CWizardResizePartition.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

setSpaceResizeWizard::setSpaceResizeWizard(CWizardResizePartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("New Partition Size and Location"));
    setSubTitle(tr("Here you can set new partition size and specify the location of selected partition."));
    // A QLabel is also a QFrame, so it can carry the sunken border around the area for the bar.
    m_afterFrame = new QLabel;
    m_afterFrame->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_afterFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_blockFrame = new QLabel;
    m_blockFrame->setFixedSize(CWizardFrame::DiskBarWidth, 55);
    m_blockFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    m_sizeBeforeBox = new CLimitSpinBox;
    m_newSizeBox = new CLimitSpinBox;
    m_freeBeforeBox = new CLimitSpinBox;
    m_freeAfterBox = new CLimitSpinBox;
    // The two partition sizes get a wide upper limit here; the free-space boxes get none in this
    // constructor.
    m_sizeBeforeBox->setMaximum(1073741824.0);
    m_newSizeBox->setMaximum(1073741824.0);
    m_sizeBeforeBox->setEnabled(false);
    const QString labels[4] = {tr("Partition Size Before:"), tr("Partition Size After:"),
                               tr("Unallocated Space Before:"), tr("Unallocated Space After:")};
    // The order must match the labels above, since the same row index picks the caption and the
    // box.
    CLimitSpinBox *boxes[4] = {m_sizeBeforeBox, m_newSizeBox, m_freeBeforeBox, m_freeAfterBox};
    auto *grid = new QGridLayout;
    for (int row = 0; row < 4; ++row) {
        boxes[row]->setSingleStep(1.0);
        m_unitBoxes[row] = new QComboBox;
        // GB has index 0 and MB index 1, and this index is what unitChanged passes on. The items
        // are added before the connection, because the first one changes the index and would call
        // the wizard while this page is half built.
        m_unitBoxes[row]->addItem(tr("GB"));
        m_unitBoxes[row]->addItem(tr("MB"));
        grid->addWidget(new QLabel(labels[row]), row, 0, Qt::AlignRight);
        grid->addWidget(boxes[row], row, 1, Qt::AlignLeft);
        grid->addWidget(m_unitBoxes[row], row, 2, Qt::AlignLeft);
        connect(m_unitBoxes[row], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &setSpaceResizeWizard::unitChanged);
    }

    grid->setVerticalSpacing(2);
    // Column 3 is empty and takes the spare width, which keeps the three used columns together on
    // the left.
    grid->setColumnStretch(3, 1);
    // The fixed wizard leaves the page little height: no spacing beyond what is asked for.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_afterFrame);
    layout->addSpacing(5);
    layout->addWidget(new QLabel(tr("Please enter size and location.")));
    layout->addWidget(m_blockFrame);
    layout->addSpacing(5);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to review the changes, or click Cancel to exit.")));
}

void setSpaceResizeWizard::unitChanged(int index)
{
    // Directly connected receivers of this signal run before the wizard has applied the unit.
    emit sendChangeValueShow(index);
    if (m_wizard)
        m_wizard->applyUnit(index);
}
