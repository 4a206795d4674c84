/*
 * Shows a partition's current drive letter beside a list of free ones and queues the chosen
 * change. The constructor lays out the widgets and hands them to buildFrame(), then connects the
 * buttons and fills in the values. slotSure() reads the record again, reduces the chosen text to
 * one character and passes it to the engine with the record's disk and partition numbers. The
 * dialog then closes either way, accepted when the request was queued and rejected otherwise.
 */
#include "CChangeDriverDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstring>

CChangeDriverDialog::CChangeDriverDialog(int diskIndex, int partIndex, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
{
    auto *grid = new QGridLayout;
    auto *currentCaption = new QLabel(tr("Current Drive Letter:"), this);
    currentCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentLetter = new QLabel(this);
    m_currentLetter->setObjectName(QStringLiteral("currentLetter"));
    auto *newCaption = new QLabel(tr("New Drive Letter:"), this);
    newCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_letterCombo = new QComboBox(this);
    m_letterCombo->setEditable(false);
    grid->addWidget(currentCaption, 0, 0);
    grid->addWidget(m_currentLetter, 0, 1);
    grid->addWidget(newCaption, 1, 0);
    grid->addWidget(m_letterCombo, 1, 1);

    buildFrame(QStringLiteral("Change drive letter of the selected partition."), grid, tr("Change"), tr("Help"),
               tr("Cancel"));
    setWindowTitle(tr("Change Drive Letter"));

    connect(m_okButton, &QPushButton::clicked, this, &CChangeDriverDialog::slotSure);
    connect(m_helpButton, &QPushButton::clicked, this, &CChangeDriverDialog::slotHelp);

    initDriveLetter();
    fillDriveLetterList();
    m_okButton->setFocus();
}

CChangeDriverDialog::~CChangeDriverDialog() = default;

void CChangeDriverDialog::initDriveLetter()
{
    const PartitionInfo r = record();
    // The field is five bytes and need not end in a NUL.
    const QString letter = QString::fromLatin1(r.DriveLetter, int(qstrnlen(r.DriveLetter, sizeof r.DriveLetter)));
    m_currentLetter->setText(letter.left(2));
}

void CChangeDriverDialog::fillDriveLetterList()
{
    // Not translated, because slotSure() recognises the removal of a letter by comparing the text
    // with "None".
    m_letterCombo->addItem(QStringLiteral("None"));
    CCommFunction *common = CCommFunction::instance();
    common->updateAvailableDriveLetters();
    for (const QString &letter : common->getAvailableDriveLetters())
        m_letterCombo->addItem(letter);
    // Entry 0 is "None", so a count above 1 means that a free letter was added, and the first one
    // is preselected.
    if (m_letterCombo->count() > 1)
        m_letterCombo->setCurrentIndex(1);
}

void CChangeDriverDialog::slotSure()
{
    if (!mayQueue()) {
        reject();
        return;
    }
    const PartitionInfo r = record();

    char buffer[5] = {};
    const QByteArray text = m_letterCombo->currentText().toLocal8Bit();
    // At most four bytes are copied, so the zeroed fifth byte still ends the string for strcmp().
    std::memcpy(buffer, text.constData(), size_t(qMin(text.size(), int(sizeof buffer) - 1)));
    // Only the first byte is sent: "E:" sends 'E'. "None" would send 'N', a real drive letter, so
    // it becomes 0 first.
    if (std::strcmp(buffer, "None") == 0)
        buffer[0] = 0;

    const int rc = G_PVL->OpAddChangeLetter(int(r.disk_num), int(r.part_num), buffer[0]);
    if (rc == 0) {
        accept();
        return;
    }
    showFailure(rc, tr("Failed to change the drive letter!"),
                tr("Failed to change the drive letter %1. Please click Close to exit."));
    reject();
}

void CChangeDriverDialog::slotHelp()
{
    OpenLinkUrl(0);
}
