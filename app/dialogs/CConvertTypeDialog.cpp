#include "CConvertTypeDialog.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

CConvertTypeDialog::CConvertTypeDialog(int diskIndex, int partIndex, QWidget *parent)
    : QDialog(parent)
    , diskIndex(diskIndex)
    , partIndex(partIndex)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    std::memset(&m_none, 0, sizeof m_none);
    // The state of the moment the user chose the partition; the queue call's reload does not
    // change it.
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();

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
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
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

const PartitionInfo &CConvertTypeDialog::record() const
{
    if (diskIndex < 0 || diskIndex >= m_diskPartList.size() || partIndex < 0
        || partIndex >= m_diskPartList.at(diskIndex).size())
        return m_none;
    return m_diskPartList.at(diskIndex).at(partIndex);
}

void CConvertTypeDialog::initFileSystem(int, int)
{
    m_currentValue->setText(GetPartitionTypeName(int(record().PartitionType)));
    m_targetBox->addItem(tr("NTFS"));
    m_targetBox->setCurrentIndex(0);
}

void CConvertTypeDialog::slotSure()
{
    if (G_PVL && G_PVL->OpGetPendingCount() >= kMaxPendingOperations) {
        CConfirmDialog question(QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"),
                                tr("Please apply the pending operations now!"),
                                tr("For the best performance, pending operations should be no more than 20. Apply all pending operations now?"),
                                tr("Apply"), tr("Cancel"));
        question.exec();
        reject();
        return;
    }

    const PartitionInfo &r = record();
    ConvertPartitionParam param;
    std::memset(&param, 0, sizeof param);
    param.PartitionFilesystemType = FileSystemFlagFromName(m_targetBox->currentText());
    param.PartitionClass = r.PartitionClass;
    // The label field as it stands, bytes after its zero included.
    std::memcpy(param.PartitionVolume, r.VolumeLabel, sizeof param.PartitionVolume);

    const int rc = G_PVL ? G_PVL->OpAddConvert(int(r.disk_num), int(r.part_num), &param) : VE_ENOSYS;
    if (rc == 0) {
        accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(rc), windowTitle(), tr("Failed to convert the file system!"),
                     tr("Failed to convert the file system %1. Please click Close to exit.").arg(GetErrorText(rc)),
                     tr("Close"));
    box.exec();
    reject();
}

void CConvertTypeDialog::slotHelp()
{
    OpenLinkUrl(0);
}

void CConvertTypeDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}
