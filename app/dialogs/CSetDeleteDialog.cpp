/*
 * Builds a wizard page with two radio buttons, a three-position slider and a warning row, and
 * reports the choice through two getters. The constructor lays everything out, then hides the
 * slider panel and the warning to match the preselected "Do not shred files." button. A click on
 * either button runs showInfo or hideInfo, which switches those parts and then emits sendSignal.
 * The choice is not stored apart from the controls: shredChecked and shredLevel read them at the
 * moment of the call.
 */
#include "CSetDeleteDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWizard>

CSetDeleteDialog::CSetDeleteDialog(QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(tr("Delete All Partitions"));
    setSubTitle(tr("Here you can delete all partitions on the hard disk,and shred files on it(optional)."));
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));

    auto *layout = new QVBoxLayout(this);
    // Everything must fit the wizard's fixed size with the level panel open.
    layout->setSpacing(4);
    layout->addWidget(new QLabel(tr("Please select whether to shred files."), this));

    // The two radio buttons exclude each other without a button group because they share this page
    // as their parent.
    m_noShredButton = new QRadioButton(tr("Do not shred files."), this);
    m_noShredButton->setObjectName(QStringLiteral("noShredButton"));
    m_noShredButton->setChecked(true);
    layout->addWidget(m_noShredButton);
    m_shredButton = new QRadioButton(tr("Shred files.") + QStringLiteral("\t\t          ") + tr("Reboot is required ."),
                                     this);
    m_shredButton->setObjectName(QStringLiteral("shredButton"));
    layout->addWidget(m_shredButton);

    m_levelPanel = new QWidget(this);
    m_levelPanel->setObjectName(QStringLiteral("levelPanel"));
    auto *panelLayout = new QHBoxLayout(m_levelPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_levelSlider = new QSlider(Qt::Vertical, m_levelPanel);
    m_levelSlider->setObjectName(QStringLiteral("levelSlider"));
    // Three positions, one for each row of text beside the slider; adding a level means changing
    // this range and the rows together.
    m_levelSlider->setRange(0, 2);
    m_levelSlider->setValue(0);
    m_levelSlider->setTickInterval(1);
    m_levelSlider->setTickPosition(QSlider::TicksBothSides);
    m_levelSlider->setPageStep(1);
    m_levelSlider->setFixedHeight(120);
    panelLayout->addWidget(m_levelSlider);
    // Rows top to bottom match the slider, whose top end is its maximum.
    static const char *const kRows[][2] = {
        {QT_TR_NOOP("Advanced"), QT_TR_NOOP("This will shred your files for 35 times and takes the longest time.")},
        {QT_TR_NOOP("Medium"),
         QT_TR_NOOP("This will shred your files for 7 times and takes longer time than primary mode.")},
        {QT_TR_NOOP("Primary"), QT_TR_NOOP("This will shred your files for 3 times and takes tens of minutes.")},
    };
    auto *rows = new QGridLayout;
    rows->setVerticalSpacing(2);
    rows->setHorizontalSpacing(12);
    rows->setColumnStretch(1, 1);
    // Row r describes slider value 2 - r, so row 0 stands beside the top end, value 2. QT_TR_NOOP
    // only marked the texts, so tr() has to translate them here.
    for (int row = 0; row < 3; ++row) {
        auto *name = new QLabel(tr(kRows[row][0]), m_levelPanel);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto *description = new QLabel(tr(kRows[row][1]), m_levelPanel);
        description->setWordWrap(true);
        rows->addWidget(name, row, 0);
        rows->addWidget(description, row, 1);
    }
    panelLayout->addLayout(rows, 1);
    layout->addWidget(m_levelPanel);

    auto *warningRow = new QHBoxLayout;
    m_warningPicture = new QLabel(this);
    m_warningPicture->setObjectName(QStringLiteral("warningPicture"));
    m_warningPicture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    m_warningNote = new QLabel(tr("Please note that files can not be recovered after shredded!"), this);
    m_warningNote->setObjectName(QStringLiteral("warningNote"));
    warningRow->addWidget(m_warningPicture);
    warningRow->addWidget(m_warningNote, 1);
    layout->addLayout(warningRow);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Delete to accept the changes, or click Cancel to exit."), this));

    m_levelPanel->hide();
    m_warningPicture->hide();
    m_warningNote->hide();
    // The clicked signal comes from the user's clicks and not from setChecked(). Code that changes
    // the selection must therefore call showInfo or hideInfo itself, or the panel will not match
    // the buttons.
    connect(m_noShredButton, &QRadioButton::clicked, this, &CSetDeleteDialog::hideInfo);
    connect(m_shredButton, &QRadioButton::clicked, this, &CSetDeleteDialog::showInfo);
}

CSetDeleteDialog::~CSetDeleteDialog() = default;

bool CSetDeleteDialog::shredChecked() const
{
    return m_shredButton->isChecked();
}

// Returns the slider's value even while the panel is hidden, so it means something only when
// shredChecked() is true.
int CSetDeleteDialog::shredLevel() const
{
    return m_levelSlider->value();
}

void CSetDeleteDialog::hideInfo()
{
    m_levelPanel->hide();
    m_warningPicture->hide();
    m_warningNote->hide();
    // The signal carries no data. It goes out last, so a receiver that reads the getters sees the
    // finished state.
    emit sendSignal();
}

void CSetDeleteDialog::showInfo()
{
    m_levelPanel->show();
    m_warningPicture->show();
    m_warningNote->show();
    // Goes back to the lowest level on each click, even when this button was already selected: a
    // slider left at 2 returns to 0.
    m_levelSlider->setValue(0);
    emit sendSignal();
}
