#include "CConvertTypeDialog.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

CConvertTypeDialog::CConvertTypeDialog(int diskIndex, int partIndex, QWidget *parent)
    : CPropertyDialogFrame(diskIndex, partIndex, parent)
{
    // Its own layout, not the frame's: this dialog keeps the desktop's font, the picture at
    // its drawn size and the default margins.
    auto *icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/icon_Smallbox.png")));
    auto *heading = new QLabel(tr("Convert file system of the selected partition."), this);
    QFont bold = heading->font();
    bold.setPixelSize(12);
    bold.setWeight(75);
    heading->setFont(bold);
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(icon);
    headerRow->addWidget(heading);
    headerRow->addStretch();

    auto *currentCaption = new QLabel(tr("Current File System:"), this);
    currentCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentValue = new QLabel(this);
    auto *newCaption = new QLabel(tr("New File System:"), this);
    newCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_targetBox = new QComboBox(this);
    m_targetBox->setEditable(false);
    auto *body = new QGridLayout;
    body->addWidget(currentCaption, 0, 0);
    body->addWidget(m_currentValue, 0, 1);
    body->addWidget(newCaption, 1, 0);
    body->addWidget(m_targetBox, 1, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    m_helpButton = new QPushButton(tr("Help"), this);
    m_okButton = new QPushButton(tr("Convert"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_helpButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addLayout(headerRow);
    main->addLayout(body);
    main->addWidget(line);
    main->addLayout(buttonRow);

    setWindowTitle(tr("Convert File System"));
    resize(350, 180);

    connect(m_okButton, &QPushButton::clicked, this, &CConvertTypeDialog::slotSure);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_helpButton, &QPushButton::clicked, this, &CConvertTypeDialog::slotHelp);
    if (G_WinPEMode != 0)
        m_helpButton->hide();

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
