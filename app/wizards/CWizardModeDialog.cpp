/*
 * Shows the start window of wizard mode and turns a click into a modal wizard or a switch to the
 * main window. A click swaps the picture first; create, copy and recover then look for an
 * unallocated region in fresh copies of the cached records and may end in a refusal box. Otherwise
 * a run method builds the wizard inside a callback handed to CWindowOpener, and after a copy a
 * request left in CCommFunction can start a partition check. Mouse moves change the picture too,
 * through the same showPicture() and paintEvent(). A null G_PVL counts as no disks.
 */
#include "CWizardModeDialog.h"

#include "CCommFunction.h"
#include "CDiskFindPartition.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CMainWindow.h"
#include "CPartitionCheckDialog.h"
#include "CWindowOpener.h"
#include "CWizardCopyPartition.h"
#include "CWizardCreatPartition.h"
#include "CWizardDeletePartition.h"
#include "CWizardMergePartition.h"
#include "CWizardResizePartition.h"
#include "CWizardSplitPartition.h"
#include "Globals.h"
#include "PictureBrush.h"

#include <QApplication>
#include <QBrush>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// A type selector also matches subclasses, so these QPushButton rules reach the
// QCommandLinkButtons. A pressed button is hovered as well; the pressed rule wins because it comes
// after the hover rule.
const char kWizardButtonStyle[] =
    "QPushButton:hover { background-image:url(:/images/button_on.png)} QPushButton {color:black } "
    "QPushButton:pressed{background-image:url(:/images/button_down.png)}";
const char kExpertButtonStyle[] =
    "QPushButton:hover { background-image:url(:/images/ExpertButton_on.png)} QPushButton {color:black } "
    "QPushButton:pressed{background-image:url(:/images/ExpertButton_down.png)}";
const char kRefusalIcon[] = ":images/icon_Smallbox.png";

// The button is returned without a parent; it gets one when the constructor installs the layout
// that holds it.
QCommandLinkButton *wizardButton(const QString &caption, const QString &description, const char *icon, int height)
{
    auto *button = new QCommandLinkButton(caption, description);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(40, 40));
    button->setFixedHeight(height);
    // The fixed heights hold a caption and two short lines of description only in a small font.
    QFont small = button->font();
    small.setPixelSize(10);
    button->setFont(small);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Without a focus policy, neither a click nor the Tab key moves the keyboard focus to the
    // button.
    button->setFocusPolicy(Qt::NoFocus);
    // Moves over a button with no mouse button held reach the dialog, which picks the picture.
    button->setAttribute(Qt::WA_MouseTracking);
    return button;
}

} // namespace

CWizardModeDialog::CWizardModeDialog()
    : QDialog(nullptr, Qt::WindowFlags())
{
    m_commFunction = CCommFunction::instance();
    setWindowFlags(Qt::WindowSystemMenuHint);
    clearFocus();

    // Starts with the resize picture, so paintEvent() has something to draw before the mouse
    // reaches a button.
    m_currentPixmap = QPixmap(QStringLiteral(":/images/Resize_img.png"));
    m_deletePixmap = QPixmap(QStringLiteral(":/images/Delete_img.png"));
    m_createPixmap = QPixmap(QStringLiteral(":/images/Creater_img.png"));
    m_resizePixmap = QPixmap(QStringLiteral(":/images/Resize_img.png"));
    m_copyPixmap = QPixmap(QStringLiteral(":/images/Copy_img.png"));
    m_recoverPixmap = QPixmap(QStringLiteral(":/images/Pecovery_img.png"));

    // The label stays empty: it fills the left column of the layout, while the picture itself is
    // painted on the dialog by paintEvent().
    m_pictureLabel = new QLabel;
    m_expertButton = new QPushButton(QIcon(QStringLiteral(":/images/ExpertButton.png")), tr("Expert Mode"));
    m_expertButton->setFixedSize(98, 26);
    m_expertButton->setFlat(true);
    m_expertButton->setCursor(Qt::PointingHandCursor);
    m_expertButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton = wizardButton(tr("Delete Partition Wizard"),
                                  tr("Delete existing partition and support shredding files in it."),
                                  ":/images/icon_Delete.png", 58);
    m_createButton = wizardButton(tr("Create Partition Wizard"), tr("Create a new partition and set its properties."),
                                  ":/images/icon_Create.png", 58);
    m_resizeButton = wizardButton(tr("Resize Partition Wizard"), tr("Redefine the size of existing partitions."),
                                  ":/images/icon_Resize.png", 56);
    m_copyButton = wizardButton(tr("Copy Disk/Partition Wizard"), tr("Copy your hard disk partition to another location."),
                                ":/images/icon_Copy.png", 56);
    m_recoverButton = wizardButton(tr("Recover Partition Wizard"), tr("Recover a lost partition from unallocated space."),
                                   ":/images/icon_Recovery.png", 56);

    m_topLayout = new QHBoxLayout;
    // Pushes the expert button to the right: 500 pixels of space and its 98 make 598 of the
    // window's 633, which leaves the rest for margins and spacing.
    m_topLayout->addSpacing(500);
    m_topLayout->addWidget(m_expertButton);
    m_pictureLayout = new QHBoxLayout;
    m_pictureLayout->addWidget(m_pictureLabel);
    m_buttonLayout = new QVBoxLayout;
    m_buttonLayout->addSpacing(80);
    m_buttonLayout->addWidget(m_resizeButton);
    m_buttonLayout->addSpacing(4);
    m_buttonLayout->addWidget(m_createButton);
    m_buttonLayout->addSpacing(4);
    m_buttonLayout->addWidget(m_deleteButton);
    m_buttonLayout->addSpacing(4);
    m_buttonLayout->addWidget(m_copyButton);
    m_buttonLayout->addSpacing(3);
    m_buttonLayout->addWidget(m_recoverButton);
    // The stretch takes the height left over, so the gaps between the buttons keep their set
    // sizes.
    m_buttonLayout->addStretch();
    m_lowerLayout = new QGridLayout;
    m_lowerLayout->addLayout(m_pictureLayout, 0, 0);
    m_lowerLayout->addLayout(m_buttonLayout, 0, 1);
    m_lowerLayout->setColumnStretch(0, 1);
    m_lowerLayout->setColumnStretch(1, 1);
    m_mainLayout = new QGridLayout;
    m_mainLayout->addLayout(m_topLayout, 0, 0);
    m_mainLayout->addLayout(m_lowerLayout, 1, 0);
    // Installing the outer layout makes the dialog the parent of the widgets in the nested
    // layouts, so they are deleted with it. Their x() and y() are then in dialog coordinates,
    // which mouseMoveEvent() relies on.
    setLayout(m_mainLayout);

    setWindowTitle(tr("Corvane Tessary Free"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setFixedSize(633, 449);
    const QRect desktop = QApplication::desktop()->geometry();
    // Centres the window with integer division: on a 1920 x 1080 desktop it goes to (643, 315).
    // The 633 and 449 repeat the fixed size set above and must change with it.
    move((desktop.width() - 633) / 2, (desktop.height() - 449) / 2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The Window role is what the background is filled with, so this brush lies beneath both the
    // painted picture and the buttons.
    pal.setBrush(QPalette::All, QPalette::Window, PictureBrush(QStringLiteral(":/images/WinzardMainBack.png")));
    setPalette(pal);
    // Without tracking, moves over the dialog's own area would arrive only while a mouse button is
    // held.
    setMouseTracking(true);

    for (QCommandLinkButton *button : {m_resizeButton, m_createButton, m_deleteButton, m_copyButton, m_recoverButton})
        button->setStyleSheet(QString::fromLatin1(kWizardButtonStyle));
    m_expertButton->setStyleSheet(QString::fromLatin1(kExpertButtonStyle));
    connect(m_expertButton, &QPushButton::clicked, this, &CWizardModeDialog::openAllMode);
    connect(m_resizeButton, &QPushButton::clicked, this, &CWizardModeDialog::slotOpenResWizard);
    connect(m_createButton, &QPushButton::clicked, this, &CWizardModeDialog::slotOpenCreWizard);
    connect(m_deleteButton, &QPushButton::clicked, this, &CWizardModeDialog::slotOpenDelWizard);
    connect(m_copyButton, &QPushButton::clicked, this, &CWizardModeDialog::slotOpenCpyWizard);
    connect(m_recoverButton, &QPushButton::clicked, this, &CWizardModeDialog::slotOpenRcvWizard);
    QCoreApplication::processEvents();
}

// The widgets go with the dialog as its children. m_commFunction points to the shared instance and
// is not deleted here.
CWizardModeDialog::~CWizardModeDialog() = default;

// Refreshes the dialog's copies of the disk count, record counts and records. They are snapshots,
// so a caller that decides on them has to refresh them first.
void CWizardModeDialog::takeCopies()
{
    // With no engine the copies are emptied rather than left stale, and hasUnallocatedSpace() then
    // answers false.
    if (!G_PVL) {
        m_diskCount = 0;
        m_partCountList.clear();
        m_diskPartList.clear();
        return;
    }
    m_diskCount = G_PVL->getDiskCount();
    m_diskPartList = G_PVL->getDiskPartList();
    m_partCountList = G_PVL->getPartCountList();
}

// Stops at the first unallocated record on any disk. As a side effect it refreshes m_diskCount,
// which slotOpenCpyWizard() reads straight afterwards.
bool CWizardModeDialog::hasUnallocatedSpace()
{
    takeCopies();
    // The disk index is checked against the count and both lists, so a disk missing from one of
    // them is left out instead of being read past the end.
    for (int i = 0; i < m_diskCount && i < m_partCountList.size() && i < m_diskPartList.size(); ++i) {
        // The count and the list come from two reads of the cache; never index past the list.
        const int records = qMin(m_partCountList.at(i), m_diskPartList.at(i).size());
        for (int j = 0; j < records; ++j) {
            if (m_diskPartList.at(i).at(j).PartitionType == PSI_Unallocated)
                return true;
        }
    }
    return false;
}

// Keeps the picture as the current one and draws it at once. repaint() does not wait for the event
// loop as update() would, so the new picture is up before a slot goes on to open a modal window.
void CWizardModeDialog::showPicture(const QPixmap &picture)
{
    m_currentPixmap = picture;
    repaint();
}

// Blocks until the box is closed; the calling slot then returns without opening its wizard.
void CWizardModeDialog::refuse(const QString &title, const QString &message, const QString &detail)
{
    CErrorDialog box(QString::fromLatin1(kRefusalIcon), title, message, detail, tr("Close"));
    box.exec();
}

// ---- wizard buttons ------------------------------------------------------------------------

void CWizardModeDialog::slotOpenResWizard()
{
    // Resize and delete go straight to their wizard, without the check for unallocated space that
    // the other three make.
    showPicture(m_resizePixmap);
    runWizardResizePartition();
}

void CWizardModeDialog::slotOpenDelWizard()
{
    showPicture(m_deletePixmap);
    runWizardDeletePartition();
}

void CWizardModeDialog::slotOpenCreWizard()
{
    showPicture(m_createPixmap);
    // Checked on each click, since the records may have changed since the last wizard ran.
    if (!hasUnallocatedSpace()) {
        refuse(tr("Create Partition Wizard"), tr("Sorry, Create Partition cannot continue."),
               tr("Unable to create new partition due to no unallocated space for partioning in current hard disk."));
        return;
    }
    runWizardCreatPartition();
}

void CWizardModeDialog::slotOpenCpyWizard()
{
    showPicture(m_copyPixmap);
    // A copy to another disk needs no free region on this one.
    if (!hasUnallocatedSpace() && m_diskCount == 1) {
        refuse(tr("Copy Partition Wizard"), tr("Sorry, Copy Partition cannot continue."),
               tr("There is no enough unallocated space to create a copy of the source partition. Please spare "
                  "enough unallocated space and try again."));
        return;
    }
    runWizardCopyPartition();
}

void CWizardModeDialog::slotOpenRcvWizard()
{
    showPicture(m_recoverPixmap);
    if (!hasUnallocatedSpace()) {
        refuse(tr("Recovery Partition Wizard"), tr("Sorry, Recover Partition cannot continue."),
               tr("Unable to recover lost partitions due to no unallocated space for partition recovery in current "
                  "hard disk."));
        return;
    }
    runDiskFindPartition();
}

void CWizardModeDialog::slotOpenMerWizard()
{
    // Runs directly with exec(), not through CWindowOpener; the wizard is destroyed when the slot
    // returns.
    CWizardMergePartition wizard(0, 0);
    wizard.exec();
}

void CWizardModeDialog::slotOpenSplWizard()
{
    CWizardSplitPartition wizard;
    wizard.exec();
}

// Picks up the request that the copy wizard may have left. A result other than MsgCheck is left as
// it is and starts nothing.
void CWizardModeDialog::runCheckAfterCopy()
{
    if (m_commFunction->getMsgBoxResult() != CCommFunction::MsgCheck)
        return;
    // Clears the request before the check dialog opens, so that a later copy that asks for no
    // check does not find the old one and repeat it.
    m_commFunction->setMsgBoxResult(0);
    runPartitionCheckDialog(m_commFunction->getCheckDiskNum(), m_commFunction->getCheckPartNum());
}

void CWizardModeDialog::runWizardResizePartition()
{
    // The wizard is a local of the callback, so it exists only while the callback runs, with this
    // dialog as its parent. The two -1 values stand where runPartitionCheckDialog() passes a disk
    // and a part. The value exec() gives is handed to the opener, and this method ignores what
    // comes of it.
    CWindowOpener::open({QStringLiteral("CWizardResizePartition"), -1, -1, false, this}, [this] {
        CWizardResizePartition wizard(this, 0);
        return wizard.exec();
    });
}

void CWizardModeDialog::runWizardCreatPartition()
{
    CWindowOpener::open({QStringLiteral("CWizardCreatPartition"), -1, -1, false, this}, [this] {
        CWizardCreatPartition wizard(this);
        return wizard.exec();
    });
}

void CWizardModeDialog::runWizardDeletePartition()
{
    CWindowOpener::open({QStringLiteral("CWizardDeletePartition"), -1, -1, false, this}, [this] {
        CWizardDeletePartition wizard(this);
        return wizard.exec();
    });
}

// The wizard leaves its request for a check in CCommFunction; the check runs once it is gone,
// as after the main window's copy command.
void CWizardModeDialog::runWizardCopyPartition()
{
    CWindowOpener::open({QStringLiteral("CWizardCopyPartition"), -1, -1, false, this}, [this] {
        CWizardCopyPartition wizard(this);
        return wizard.exec();
    });
    runCheckAfterCopy();
}

void CWizardModeDialog::runDiskFindPartition()
{
    CWindowOpener::open({QStringLiteral("CDiskFindPartition"), 0, 0, false, this}, [this] {
        CDiskFindPartition wizard(0, 0, this);
        return wizard.exec();
    });
}

void CWizardModeDialog::runPartitionCheckDialog(int disk, int part)
{
    // The callback captures disk and part by reference. They are parameters of this call, so the
    // callback has to run before the method returns; a delayed run would read dead variables.
    CWindowOpener::open({QStringLiteral("CPartitionCheckDialog"), disk, part, false, this}, [&] {
        CPartitionCheckDialog dialog(disk, part, this);
        return dialog.exec();
    });
}

// ---- Expert Mode ---------------------------------------------------------------------------

void CWizardModeDialog::openAllMode()
{
    // The main window is shown before this dialog closes, so a visible window remains. With none
    // left, Qt's default is to quit the application.
    CMainWindow::instance()->showMaximized();
    {
        // The inner block ends the life of the settings object, whose destructor writes pending
        // changes to the ini file. The value is thus on disk before refreshAll() runs.
        QSettings settings(QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("startMode"), 0);
    }
    // The main window reloads only in startMode 0, so the setting is written first.
    if (G_PVL)
        G_PVL->refreshAll();
    close();
}

// ---- picture -------------------------------------------------------------------------------

void CWizardModeDialog::paintEvent(QPaintEvent *)
{
    // Paints on the dialog itself, under its child widgets. The pixmap is scaled to 255 x 264
    // whatever its own size, and its right edge at 275 stays within the left half of the 633 pixel
    // width.
    QPainter painter(this);
    painter.drawPixmap(QRect(20, 100, 255, 264), m_currentPixmap);
}

void CWizardModeDialog::mouseMoveEvent(QMouseEvent *event)
{
    setMouseTracking(true);
    // Every row is hit-tested with the resize button's size: the lowest pixels of the taller
    // create and delete buttons pick no picture.
    const int w = m_resizeButton->width();
    const int h = m_resizeButton->height();
    // The buttons share one layout column, so the resize button's left edge and width serve for
    // the whole column. Qt maps the position of a move passed up from a button to dialog
    // coordinates, so it compares directly with x() and y().
    const int x0 = m_resizeButton->x();
    const int px = event->pos().x();
    const int py = event->pos().y();
    if (!(x0 < px && px < x0 + w))
        return;
    // Pairs each button with its picture by pointer, so building the table on every move copies no
    // pixmap.
    const struct {
        QCommandLinkButton *button;
        const QPixmap *picture;
    } rows[] = {{m_resizeButton, &m_resizePixmap},
                {m_createButton, &m_createPixmap},
                {m_deleteButton, &m_deletePixmap},
                {m_copyButton, &m_copyPixmap},
                {m_recoverButton, &m_recoverPixmap}};
    // A point in the gap between two buttons matches no row, and the last picture stays.
    for (const auto &row : rows) {
        const int y = row.button->y();
        // Both bounds are exclusive. With h at 56, offsets 1 to 55 from a button's top match; on a
        // button 58 high, offsets 0, 56 and 57 do not.
        if (y < py && py < y + h) {
            showPicture(*row.picture);
            return;
        }
    }
}
