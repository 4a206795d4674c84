/*
 * Builds a wizard page that asks whether files are to be kept or shredded, and at which of three
 * levels. The constructor lays out two radio buttons, a frame holding the slider and its level
 * descriptions, and a warning line. After that the buttons' clicked signals drive the page:
 * hideInfo and showInfo switch the frame and the warning together. No shredding happens here; the
 * answer just stays in the buttons and the slider.
 */
#include "smashDataWizard.h"

#include "CWizardFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The row comes back without a parent, so the caller must add it to a layout, which then owns it.
QLayout *levelRow(const QString &name, int gap, const QString &text)
{
    auto *title = new QLabel(name);
    QFont bold = title->font();
    bold.setWeight(75);
    title->setFont(bold);
    auto *row = new QHBoxLayout;
    row->addWidget(title);
    row->addSpacing(gap);
    // The descriptions are long for the fixed window: a smaller face, wrapped, keeps them whole.
    auto *description = new QLabel(text);
    QFont small = description->font();
    // Relative to the label's own size: 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    description->setFont(small);
    description->setWordWrap(true);
    row->addWidget(description, 1);
    return row;
}

} // namespace

smashDataWizard::smashDataWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Where to Share Files"));
    setSubTitle(tr("Whether to shred files in the partition?"));

    m_keepButton = new QRadioButton(tr("Do not shred files."));
    // setChecked emits no clicked signal, so the matching hidden state of the frame has to be set
    // by hand below.
    m_keepButton->setChecked(true);
    m_shredButton = new QRadioButton(tr("Shred files.\t\t          Reboot is required."));

    m_levelSlider = new QSlider(Qt::Vertical);
    m_levelSlider->setRange(0, 2);
    m_levelSlider->setTickInterval(1);
    m_levelSlider->setTickPosition(QSlider::TicksBothSides);
    m_levelSlider->setPageStep(1);
    m_levelSlider->setFixedHeight(120);
    auto *levels = new QVBoxLayout;
    levels->setSpacing(0);
    // Rows are added top down, against the slider's values: Advanced beside 2, Medium beside 1,
    // Primary beside 0. Reordering them alone would mislabel the levels.
    levels->addLayout(levelRow(tr("Advanced"), 10, tr("This will shred your files for 35 times and takes the longest time.")));
    levels->addSpacing(25);
    levels->addLayout(levelRow(tr("Medium"), 18, tr("This will shred your files for 7 times and takes longer time than primary mode.")));
    levels->addSpacing(25);
    levels->addLayout(levelRow(tr("Primary"), 17, tr("This will shred your files for 3 times and takes tens of minutes.")));
    m_levelFrame = new QWidget;
    auto *frameRow = new QHBoxLayout(m_levelFrame);
    frameRow->setContentsMargins(8, 10, 0, 0);
    frameRow->addWidget(m_levelSlider);
    frameRow->addLayout(levels);
    // An explicit hide() survives the page being shown, so the frame stays out of sight until
    // showInfo.
    m_levelFrame->hide();

    m_warningPicture = new QLabel;
    // At its drawn size the sign would push the levels out of the fixed window.
    m_warningPicture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png"))
                                    .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_warningText = new QLabel(tr("Please note that files can not be recovered after shredded!"));
    auto *warning = new QHBoxLayout;
    warning->addWidget(m_warningPicture);
    warning->addWidget(m_warningText);
    warning->addStretch();

    // Only the gaps below separate the rows: the fixed window leaves this page little height.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(tr("Please select whether to shred files.")));
    layout->addSpacing(15);
    layout->addWidget(m_keepButton);
    layout->addSpacing(10);
    layout->addWidget(m_shredButton);
    layout->addSpacing(15);
    layout->addWidget(m_levelFrame);
    layout->addStretch();
    layout->addLayout(warning);
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit.")));

    connect(m_keepButton, &QRadioButton::clicked, this, &smashDataWizard::hideInfo);
    connect(m_shredButton, &QRadioButton::clicked, this, &smashDataWizard::showInfo);
}

// Checking the button changes nothing after a click, but keeps the choice in step when the slot is
// called directly.
void smashDataWizard::hideInfo()
{
    m_levelFrame->hide();
    m_warningPicture->hide();
    m_warningText->hide();
    m_keepButton->setChecked(true);
}

// Puts the slider back to Primary on each call, so clicking the shred button again discards a
// level already picked.
void smashDataWizard::showInfo()
{
    m_levelFrame->show();
    m_warningPicture->show();
    m_warningText->show();
    m_levelSlider->setValue(0);
}
