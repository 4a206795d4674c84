/*
 * Asks the user to confirm hiding or unhiding one partition and queues the request with the engine
 * binding. OK leads to slotSure(), which runs the inherited checks, picks a letter when unhiding
 * and calls OpAddHide. Only a return of 0 from that call accepts the dialog.
 */
#include "CHidePartitionDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CHidePartitionDialog::CHidePartitionDialog(int diskIndex, int partIndex, quint8 hideFlag, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
    , hideFlag(hideFlag)
{
    const bool hiding = hideFlag != 0;

    auto *body = new QVBoxLayout;
    body->setSpacing(0);
    body->addSpacing(10);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->addSpacing(38);
    auto *text = new QLabel(this);
    text->setWordWrap(true);
    bodyRow->addWidget(text);
    body->addLayout(bodyRow);
    body->addStretch();

    // Creates the heading label and the buttons, whose pointers are null before this call, so the
    // connections and texts below must follow it.
    buildFrame(QString(), body, hiding ? tr("Hide") : tr("Unhide"), tr("Help"), tr("Cancel"));
    setFixedSize(350, 180);

    connect(m_okButton, &QPushButton::clicked, this, &CHidePartitionDialog::slotSure);
    connect(m_helpButton, &QPushButton::clicked, this, &CHidePartitionDialog::slotHelp);

    if (hiding) {
        m_headingLabel->setText(tr("Hide the selected partition."));
        text->setText(tr("Hiding the selected partition will make it invisible, and the drive letter may change."));
        setWindowTitle(tr("Hide Partition"));
    } else {
        m_headingLabel->setText(tr("Show the selected partition."));
        text->setText(tr("To show the partition will see in the windows."));
        setWindowTitle(tr("Unhide Partition"));
    }
    // The frame keeps key presses from QDialog's default button, so the focus is what lets the
    // keyboard press OK.
    m_okButton->setFocus();
}

CHidePartitionDialog::~CHidePartitionDialog() = default;

char CHidePartitionDialog::firstFreeLetter(quint32 mask)
{
    // A and B are floppy letters and never given to a partition.
    for (int i = 2; i < 26; ++i) {
        // The first set bit wins: mask 0x29 has bits 0, 3 and 5 set, A is skipped and 'D' is
        // returned.
        if (mask & (1u << i))
            return char('A' + i);
    }
    return 0;
}

void CHidePartitionDialog::slotSure()
{
    // Passing this check also guarantees that G_PVL is set and the record exists; the code below
    // relies on both.
    if (!mayQueue()) {
        reject();
        return;
    }
    const PartitionInfo r = record();

    char letter = 0;
    if (hideFlag == 0) {
        quint32 mask = 0;
        // Without an answer the mask says nothing: unhide without a letter.
        if (G_PVL->OpGetAvailableDriveLetters(&mask) == 0)
            letter = firstFreeLetter(mask);
    }

    // The engine gets the record's own numbers, not the cache positions. The letter stays 0 when
    // hiding.
    const int rc = G_PVL->OpAddHide(int(r.disk_num), int(r.part_num), letter, hideFlag);
    if (rc == 0) {
        accept();
        return;
    }
    if (hideFlag != 0)
        showFailure(rc, tr("Failed to hide the partition!"),
                    tr("Failed to hide the partition %1. Please click Close to exit."));
    else
        showFailure(rc, tr("Failed to unhide the partition!"),
                    tr("Failed to unhide the partition %1. Please click Close to exit."));
    reject();
}

void CHidePartitionDialog::slotHelp()
{
    OpenLinkUrl(0);
}
