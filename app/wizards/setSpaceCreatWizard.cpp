/*
 * Builds the size page of the create wizard and converts between sectors and the unit shown. Four
 * rows hold a size box and a unit box, and the unit boxes are kept in step by unitChanged. The
 * sizes themselves live in the wizard in sectors; on a change of unit the page reads them again
 * and rewrites limits, values and steps, so no rounding builds up from converting displayed
 * numbers.
 */
#include "setSpaceCreatWizard.h"

#include "CLimitSpinBox.h"
#include "CWizardCreatPartition.h"
#include "CWizardFrame.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

setSpaceCreatWizard::setSpaceCreatWizard(CWizardCreatPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":images/GuideRightTop.bmp")));
    setTitle(tr("Enter Partition Size"));
    setSubTitle(tr("How large do you want the new partition to be?"));

    m_barArea = new QWidget;
    m_barArea->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    (new QVBoxLayout(m_barArea))->setContentsMargins(0, 0, 0, 0);
    m_blockFrame = new QFrame;
    m_blockFrame->setFixedSize(575, 55);
    m_blockFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    const QString rowNames[4] = {tr("Partition Size Before:"), tr("Partition Size After:"),
                                 tr("Unallocated Space Before:"), tr("Unallocated Space After:")};
    CLimitSpinBox *boxes[4];
    auto *grid = new QGridLayout;
    for (int row = 0; row < 4; ++row) {
        boxes[row] = new CLimitSpinBox;
        boxes[row]->setFixedWidth(80);
        // The items go in before the signal is connected below. The first item moves the index
        // from -1 to 0, which would otherwise run unitChanged while the size boxes are still
        // unassigned.
        m_unitBoxes[row] = new QComboBox;
        m_unitBoxes[row]->addItem(tr("GB"));
        m_unitBoxes[row]->addItem(tr("MB"));
        grid->addWidget(new QLabel(rowNames[row]), row, 0);
        grid->addWidget(boxes[row], row, 1);
        grid->addWidget(m_unitBoxes[row], row, 2);
        connect(m_unitBoxes[row], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &setSpaceCreatWizard::unitChanged);
    }
    grid->setColumnStretch(3, 1);
    grid->setVerticalSpacing(1);
    // The row order of rowNames decides which box becomes which member, so both must change
    // together.
    m_sizeBeforeBox = boxes[0];
    m_sizeAfterBox = boxes[1];
    m_freeBeforeBox = boxes[2];
    m_freeAfterBox = boxes[3];
    m_sizeBeforeBox->setEnabled(false);

    // The fixed window leaves this page little height: keep the rows close.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_barArea);
    layout->addWidget(new QLabel(tr("Please enter size and location of the new partition.")));
    layout->addWidget(m_blockFrame);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to format the new partition, or click Cancel to exit.")));
}

int setSpaceCreatWizard::unit() const
{
    // The first box can speak for all four because unitChanged sets them to the same index.
    return m_unitBoxes[0]->currentIndex();
}

double setSpaceCreatWizard::toUnit(qint64 sectors, int unit)
{
    // A sector counts as half a KB: 2097152 sectors are 1048576 KB, which gives 1.0 in GB or
    // 1024.0 in MB. Any unit other than 0 is treated as MB.
    return unit == 0 ? double(sectors) * 0.5 / 1024 / 1024 : double(sectors) * 0.5 / 1024;
}

qint64 setSpaceCreatWizard::fromUnit(double value, int unit)
{
    // The inverse of toUnit, with the fraction of a sector cut off: 1.5 GB becomes 3145728
    // sectors.
    return qint64(value * (unit == 0 ? 2097152.0 : 2048.0));
}

void setSpaceCreatWizard::unitChanged(int unit)
{
    // Directly connected receivers run before the boxes are aligned. If the user changed another
    // row, unit() still gives the old index, so they should use the argument.
    emit sendChangeValueShow(unit);
    if (unit != 0 && unit != 1)
        return;
    for (QComboBox *box : m_unitBoxes) {
        // Without the blocker, setting the other boxes would enter this slot again for each of
        // them.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(unit);
    }
    const qint64 span = qint64(m_wizard->regionEnd() - m_wizard->regionStart());
    const double step = unit == 0 ? 1.0 : 7.8;
    // The values change under the boxes' own signals; those act only while a box has the
    // focus, which is on the combo box here.
    m_sizeBeforeBox->setRange(0, toUnit(span, unit));
    // Limits are converted before values. For a region of 20971520 sectors the maximum goes from
    // 10 in GB to 10240 in MB, and a value of 10240 must meet the new limit. The lower limit is
    // one cylinder.
    m_sizeAfterBox->setRange(toUnit(qint64(m_wizard->cylinderSize()), unit), toUnit(span, unit));
    m_wizard->setSpinBoxRange();
    m_sizeBeforeBox->setValue(toUnit(qint64(m_wizard->regionLength()), unit));
    m_sizeAfterBox->setValue(toUnit(qint64(m_wizard->newLength()), unit));
    m_freeBeforeBox->setValue(toUnit(qint64(m_wizard->beforeSectors()), unit));
    m_freeAfterBox->setValue(toUnit(qint64(m_wizard->afterSectors()), unit));
    for (CLimitSpinBox *box : {m_sizeBeforeBox, m_sizeAfterBox, m_freeBeforeBox, m_freeAfterBox})
        box->setSingleStep(step);
}
