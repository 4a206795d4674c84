/*
 * Shows a warning and a question, and on consent queues the activation with the engine. The
 * constructor hands its body layout to the base class's buildFrame() and then wires the frame's
 * buttons to the two slots. slotSure() settles the dialog's result: accepted when the engine call
 * returns 0, rejected otherwise.
 */
#include "SetActiveDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SetActiveDialog::SetActiveDialog(int diskIndex, int partIndex, quint8 activeFlag, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
    , activeFlag(activeFlag)
{
    auto *body = new QVBoxLayout;
    body->setSpacing(0);
    body->addSpacing(10);

    auto *firstRow = new QHBoxLayout;
    firstRow->addSpacing(38);
    auto *warning = new QLabel(tr("To set the selected partition active will make another partition inactive, and "
                                  "your computer may no longer boot properly"),
                               this);
    warning->setWordWrap(true);
    firstRow->addWidget(warning);
    body->addLayout(firstRow);
    body->addSpacing(10);

    auto *secondRow = new QHBoxLayout;
    secondRow->addSpacing(38);
    auto *question = new QLabel(tr("Are you sure you want to set the partition active?"), this);
    question->setWordWrap(true);
    QFont bold = question->font();
    bold.setWeight(75);
    question->setFont(bold);
    question->setFixedWidth(300);
    secondRow->addWidget(question);
    secondRow->addStretch();
    body->addLayout(secondRow);
    body->addSpacing(20);

    // The connections and the focus below use the frame's buttons, so they stay after this call.
    buildFrame(tr("Set the selected partition active"), body, tr("Set Active"), tr("Help"), tr("Cancel"));
    setWindowTitle(tr("Set Partition Active"));
    setFixedSize(350, 200);

    connect(m_okButton, &QPushButton::clicked, this, &SetActiveDialog::slotSure);
    connect(m_helpButton, &QPushButton::clicked, this, &SetActiveDialog::slotHelp);
    m_okButton->setFocus();
}

SetActiveDialog::~SetActiveDialog() = default;

void SetActiveDialog::slotSure()
{
    // A refusal closes the dialog as rejected before the engine is asked for anything.
    if (!mayQueue()) {
        reject();
        return;
    }
    const PartitionInfo r = record();
    // activeFlag is the member set by the constructor, passed on unchanged.
    const int rc = G_PVL->OpAddSetActive(int(r.disk_num), int(r.part_num), activeFlag);
    if (rc == 0) {
        accept();
        return;
    }
    // The %1 is still unfilled here; showFailure() gets it together with the code.
    showFailure(rc, tr("Failed to set the partition active!"),
                tr("Failed to set the partition active %1. Please click Close to exit."));
    reject();
}

void SetActiveDialog::slotHelp()
{
    OpenLinkUrl(0);
}
