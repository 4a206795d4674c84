#include "CConvertTypeDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstring>

CConvertTypeDialog::CConvertTypeDialog(int diskIndex, int partIndex, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
{
    auto *body = new QGridLayout;
    body->setContentsMargins(38, 6, 0, 0);
    body->setColumnStretch(1, 1);
    body->setRowStretch(2, 1);
    buildFrame(tr("Convert file system of the selected partition."), body, tr("Convert"), tr("Help"), tr("Cancel"));
    // The longest heading of the property dialogs: in a wide bold face it needs more than the
    // 350 pixels the dialog opens with, so it wraps rather than widen the dialog.
    m_headingLabel->setWordWrap(true);

    // Made after the frame's header, so the texts stand in reading order among the children.
    auto *currentCaption = new QLabel(tr("Current File System:"), this);
    currentCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentValue = new QLabel(this);
    m_currentValue->setObjectName(QStringLiteral("currentValue"));
    auto *newCaption = new QLabel(tr("New File System:"), this);
    newCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_targetBox = new QComboBox(this);
    m_targetBox->setObjectName(QStringLiteral("targetBox"));
    m_targetBox->setEditable(false);
    body->addWidget(currentCaption, 0, 0);
    body->addWidget(m_currentValue, 0, 1);
    body->addWidget(newCaption, 1, 0);
    body->addWidget(m_targetBox, 1, 1);

    setWindowTitle(tr("Convert File System"));
    resize(350, 180);

    connect(m_okButton, &QPushButton::clicked, this, &CConvertTypeDialog::slotSure);
    connect(m_helpButton, &QPushButton::clicked, this, &CConvertTypeDialog::slotHelp);

    initFileSystem(diskIndex, partIndex);
    m_okButton->setFocus();
}

CConvertTypeDialog::~CConvertTypeDialog() = default;

void CConvertTypeDialog::initFileSystem(int, int)
{
    m_currentValue->setText(GetPartitionTypeName(int(record().PartitionType)));
    m_targetBox->addItem(tr("NTFS"));
    m_targetBox->setCurrentIndex(0);
}

void CConvertTypeDialog::slotSure()
{
    if (!mayQueue()) {
        reject();
        return;
    }
    const PartitionInfo r = record();
    ConvertPartitionParam param;
    std::memset(&param, 0, sizeof param);
    param.PartitionFilesystemType = FileSystemFlagFromName(m_targetBox->currentText());
    param.PartitionClass = r.PartitionClass;
    // The label field as it stands, bytes after its zero included.
    std::memcpy(param.PartitionVolume, r.VolumeLabel, sizeof param.PartitionVolume);

    const int rc = G_PVL->OpAddConvert(int(r.disk_num), int(r.part_num), &param);
    if (rc == 0) {
        accept();
        return;
    }
    showFailure(rc, tr("Failed to convert the file system!"),
                tr("Failed to convert the file system %1. Please click Close to exit."));
    reject();
}

void CConvertTypeDialog::slotHelp()
{
    OpenLinkUrl(0);
}
