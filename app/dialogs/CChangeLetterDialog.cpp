/*
 * Shows a partition's present volume label beside an entry for a new one, and queues the new text
 * for the engine. initVolumeLabel() fills the read-only field and limits the entry according to
 * the file system. slotSure() trims the text, copies it into a fixed UTF-16 buffer and queues it.
 * When the engine refuses the label itself, the dialog stays open and labelRefusal() may add a
 * reason; after any other failure it closes.
 */
#include "CChangeLetterDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

CChangeLetterDialog::CChangeLetterDialog(int diskIndex, int partIndex, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
{
    auto *grid = new QGridLayout;
    auto *currentCaption = new QLabel(tr("Current Volume Label:"), this);
    currentCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentLabel = new QLineEdit(this);
    m_currentLabel->setObjectName(QStringLiteral("currentLabel"));
    m_currentLabel->setReadOnly(true);
    m_currentLabel->setEnabled(false);
    auto *newCaption = new QLabel(tr("New Volume Label:"), this);
    newCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_newLabel = new QLineEdit(tr("New Volume"), this);
    m_newLabel->setObjectName(QStringLiteral("newLabel"));
    grid->addWidget(currentCaption, 0, 0);
    grid->addWidget(m_currentLabel, 0, 1);
    grid->addWidget(newCaption, 1, 0);
    grid->addWidget(m_newLabel, 1, 1);

    buildFrame(tr("Change label of the selected partition."), grid, tr("Change"), tr("Help"), tr("Cancel"));
    setWindowTitle(tr("Change Volume Label"));
    setFixedSize(350, 180);

    connect(m_okButton, &QPushButton::clicked, this, &CChangeLetterDialog::slotSure);
    connect(m_helpButton, &QPushButton::clicked, this, &CChangeLetterDialog::slotHelp);

    initVolumeLabel();
    m_okButton->setFocus();
}

CChangeLetterDialog::~CChangeLetterDialog() = default;

void CChangeLetterDialog::initVolumeLabel()
{
    const PartitionInfo r = record();
    m_currentLabel->setText(GetVolumeLabelText(r));
    // Setting the limit also cuts a text that is already in the entry. The English "New Volume"
    // has 10 characters and fits into 11, but a longer translation would be shortened here.
    switch (r.PartitionType) {
    case PSI_FAT16:
    case PSI_FAT32:
        m_newLabel->setMaxLength(11);
        break;
    case PSI_NTFS:
        m_newLabel->setMaxLength(32);
        break;
    default:
        // Other file systems set no limit of their own, but the label must fit its buffer.
        m_newLabel->setMaxLength(kLabelUnits - 1);
        break;
    }
}

void CChangeLetterDialog::slotSure()
{
    if (!mayQueue()) {
        reject();
        return;
    }
    const PartitionInfo r = record();

    // Cut as well: setText() and a paste both respect maxLength, but the buffer must never
    // depend on that.
    const QString label = m_newLabel->text().trimmed().left(kLabelUnits - 1);
    // Every unit starts as zero and at most 259 of the 260 are overwritten, so the label keeps its
    // terminating zero.
    char16_t buffer[kLabelUnits] = {};
    // The size is in bytes: a label of 10 units copies 20. An empty entry copies nothing and is
    // queued as an empty string.
    std::memcpy(buffer, label.utf16(), size_t(label.size()) * sizeof(char16_t));
    G_LogInfo.info(QStringLiteral("CChangeLetterDialog:valoume name ") + label);

    const int rc = G_PVL->OpAddSetLabel(int(r.disk_num), int(r.part_num), buffer);
    if (rc == 0) {
        accept();
        return;
    }
    if (rc == VE_EILSEQ || rc == VE_ENAMETOOLONG) {
        // The label itself was refused: the dialog stays with what was typed, to be corrected.
        showFailure(rc, tr("Failed to change the volume label!"),
                    tr("Failed to change the volume label %1. Please click Close, correct the label and click "
                       "Change again."),
                    labelRefusal(rc));
        m_newLabel->setFocus();
        return;
    }
    showFailure(rc, tr("Failed to change the volume label!"),
                tr("Failed to change the volume label %1. Please click Close to exit."));
    reject();
}

// Only VE_EILSEQ gets a reason here; for VE_ENAMETOOLONG slotSure() passes an empty string on. The
// wording depends on the partition type because the same code stands for different forbidden
// characters, and the hidden types share the text of their visible counterparts.
QString CChangeLetterDialog::labelRefusal(int rc) const
{
    if (rc != VE_EILSEQ)
        return QString();
    // The characters the engine refuses in a label of the partition's file system.
    switch (record().PartitionType) {
    case PSI_FAT16:
    case PSI_FAT32:
    case PSI_HiddenFAT16:
    case PSI_HiddenFAT32:
        return tr("because a FAT label cannot hold \" * + , . / : ; < = > ? [ \\ ] | or any character "
                  "outside plain ASCII");
    case PSI_NTFS:
    case PSI_HiddenNTFS:
        return tr("because an NTFS label cannot begin with -");
    default:
        return QString();
    }
}

void CChangeLetterDialog::slotHelp()
{
    OpenLinkUrl(0);
}
