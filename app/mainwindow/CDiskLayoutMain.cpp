/*
 * Builds a disk view once from the disk count that G_PVL reports, then shows, hides, resizes and
 * refills what it built. The constructor makes one holder and one bar per disk but sets only
 * captions; partitions reach a bar through setDisk() in resizeBars() or reloadDiskBar(), so one of
 * these must run before blocks appear. m_holderLabels and m_diskBars run in parallel, with the
 * disk number as index into both. The panel and table slots read their sizes from m_commFunction,
 * which must be current when they are called.
 */
#include "CDiskLayoutMain.h"
#include "PictureBrush.h"

#include "CBottomInfoBar.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskInfoTableView.h"
#include "CDiskWidget.h"
#include "CGetDiskInfo.h"
#include "CLeftTreeWidget.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The same picture is named twice, as a plain path for palette brushes and inside a style sheet
// rule, so a change has to be made in both.
const char *const kBackImage = ":/images/BotInfoBarBack.PNG";
const char *const kBackStyle = "background-image: url(:/images/BotInfoBarBack.PNG)";
// Row height in pixels, shared by the constructor and resizeBars(); the fixed heights in
// recvPartitionList() have to leave room for it.
const int kBarHeight = 78;

// Works on a copy of the base palette, so the other roles keep their colours. The brush goes to
// all colour groups, so the picture stays when the window is inactive or disabled.
QPalette windowBrushPalette(const QPalette &base, const char *picture)
{
    QPalette pal(base);
    pal.setBrush(QPalette::All, QPalette::Window, PictureBrush(QLatin1String(picture)));
    return pal;
}

// Gives 0 without a G_PVL binding, which makes the bar loops run zero times.
int diskCountOfCache()
{
    return G_PVL ? G_PVL->getDiskCount() : 0;
}

QString diskSizeText(int disk)
{
    const qint64 size = G_PVL ? qint64(G_PVL->getDiskSize(disk)) : 0;
    return FormatDiskSize(size, size);
}

} // namespace

// Child widgets are made first, then filled, and the layouts are installed last; installing a
// layout is what gives its widgets their parent.
CDiskLayoutMain::CDiskLayoutMain()
    : QWidget(nullptr)
{
    // This count fixes the number of bars for the life of the view; reloadDiskBar() updates the
    // count but adds no bars.
    m_diskCount = diskCountOfCache();
    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::CDiskLayoutMain() [m_diskCount]:%1").arg(m_diskCount));
    if (G_PVL)
        m_partCountList = G_PVL->getPartCountList();

    m_legendFrame = new QFrame;
    m_rightFrame = new QFrame;
    m_panelFrame = new QFrame;
    m_tableFrame = new QFrame;
    m_infoBarFrame = new QFrame;
    m_barFrame = new QFrame;
    m_scrollArea = new QScrollArea;
    m_legendFrame->setObjectName(QStringLiteral("legendFrame"));
    m_panelFrame->setObjectName(QStringLiteral("actionPanelFrame"));
    m_tableFrame->setObjectName(QStringLiteral("tableFrame"));
    m_infoBarFrame->setObjectName(QStringLiteral("infoBarFrame"));
    m_barFrame->setObjectName(QStringLiteral("barFrame"));

    m_mainLayout = new QVBoxLayout;
    m_gridLayout = new QGridLayout;
    m_infoBarLayout = new QHBoxLayout;
    m_panelLayout = new QVBoxLayout;
    m_rightLayout = new QVBoxLayout;
    m_tableLayout = new QVBoxLayout;
    m_legendLayout = new QHBoxLayout;
    m_barLayout = new QVBoxLayout;

    // These are shared instances, not created for this view. The layouts below make the frames
    // their Qt parents, which the destructor has to undo.
    m_leftTree = CLeftTreeWidget::instance();
    m_tableView = CDiskInfoTableView::instance();
    m_infoBar = CBottomInfoBar::instance();
    m_commFunction = CCommFunction::instance();

    const QRect desktop = QApplication::desktop()->geometry();
    m_desktopWidth = desktop.width();
    m_desktopHeight = desktop.height();

    setAutoFillBackground(true);
    const QFrame::Shape panel = QFrame::Panel;
    for (QFrame *frame : {m_panelFrame, m_tableFrame, m_legendFrame, m_infoBarFrame})
        frame->setFrameStyle(panel | QFrame::Raised);
    m_panelFrame->setAutoFillBackground(true);
    m_panelFrame->setPalette(windowBrushPalette(m_panelFrame->palette(), kBackImage));
    // The rule has no selector, so it cascades to child widgets of the frame too, unless they set
    // a style of their own.
    m_panelFrame->setStyleSheet(QLatin1String(kBackStyle));
    m_legendFrame->setAutoFillBackground(true);
    m_legendFrame->setPalette(windowBrushPalette(m_legendFrame->palette(), kBackImage));
    m_legendFrame->setStyleSheet(QLatin1String(kBackStyle));
    m_infoBarFrame->setStyleSheet(QLatin1String(kBackStyle));

    m_scrollArea->setFrameStyle(panel | QFrame::Raised);
    m_scrollArea->setPalette(windowBrushPalette(m_scrollArea->palette(), kBackImage));
    QPalette barPalette = windowBrushPalette(m_scrollArea->verticalScrollBar()->palette(), ":/images/assignment.png");
    barPalette.setBrush(QPalette::All, QPalette::Button, PictureBrush(QLatin1String(kBackImage)));
    m_scrollArea->verticalScrollBar()->setPalette(barPalette);
    m_scrollArea->horizontalScrollBar()->setPalette(barPalette);

    m_barLayout->setContentsMargins(0, 5, 0, 5);
    // Only a starting width, taken from the desktop: 1920 gives 1700. recvActionPanel() replaces
    // it with one based on the layout width.
    const int barWidth = m_desktopWidth - 220;
    for (int i = 0; i < m_diskCount; ++i) {
        const QString caption = tr("  Disk%1   ").arg(i) + diskSizeText(i);
        QLabel *holder = new QLabel;
        holder->setFixedSize(barWidth, kBarHeight);
        m_holderLabels.append(holder);
        // The bar is a plain child of its holder and in no layout: it is deleted with the holder,
        // but its width must be set by hand whenever the holder's changes.
        CDiskBar *bar = new CDiskBar(holder);
        m_diskBars.append(bar);
        bar->setFixedWidth(barWidth);
        bar->setLabelText(caption);
        bar->setApplyToEngine(true);
        m_barLayout->addWidget(holder);
        m_barLayout->addSpacing(0);
    }

    // The layout has to be in place before setWidget(), as QScrollArea requires. The area is not
    // set to resize its widget, so the frame's width is set explicitly in recvActionPanel().
    m_barFrame->setLayout(m_barLayout);
    m_scrollArea->setWidget(m_barFrame);

    buildLegend();

    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);
    m_panelLayout->addWidget(m_leftTree);
    m_panelFrame->setLayout(m_panelLayout);

    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    m_tableLayout->addWidget(m_tableView);
    m_tableFrame->setLayout(m_tableLayout);

    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(0);
    m_rightLayout->setAlignment(Qt::AlignLeft);
    m_rightLayout->addWidget(m_tableFrame);
    m_rightLayout->addWidget(m_scrollArea, 0, Qt::AlignTop);
    m_rightLayout->addWidget(m_legendFrame, 0, Qt::AlignBottom);
    m_rightFrame->setLayout(m_rightLayout);

    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    m_gridLayout->addWidget(m_panelFrame, 0, 0);
    m_gridLayout->addWidget(m_rightFrame, 0, 1);
    m_gridLayout->setColumnStretch(0, 0);
    // The right column takes all spare width, including what the panel gives up when it is hidden.
    m_gridLayout->setColumnStretch(1, 4);

    m_infoBarLayout->setContentsMargins(0, 1, 0, 1);
    m_infoBarLayout->setSpacing(0);
    m_infoBarLayout->addWidget(m_infoBar);
    m_infoBarFrame->setLayout(m_infoBarLayout);

    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setAlignment(Qt::AlignLeft);
    m_mainLayout->addLayout(m_gridLayout);
    m_mainLayout->addWidget(m_infoBarFrame);
    setLayout(m_mainLayout);

    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::CDiskLayoutMain() [end]"));
}

// Other widgets are deleted through Qt's parent chain, so only the shared ones need handling.
// setParent() also hides them.
CDiskLayoutMain::~CDiskLayoutMain()
{
    // The panel, the table and the information bar are singletons that outlive this view:
    // take them out before the frames holding them delete their children.
    for (QWidget *single : {static_cast<QWidget *>(m_leftTree), static_cast<QWidget *>(m_tableView),
                            static_cast<QWidget *>(m_infoBar)})
        single->setParent(nullptr);
}

// Must run once only, since a second call would append all the entries to the same layout again.
void CDiskLayoutMain::buildLegend()
{
    struct Item {
        const char *picture;
        const char *text;
    };
    // QT_TR_NOOP only marks the texts for translation; the lookup happens in tr(item.text) below,
    // when the label is made.
    static const Item items[] = {
        {":/images/NTFS_cutline.png", QT_TR_NOOP("NTFS")},
        {":/images/FAT16_cutline.png", QT_TR_NOOP("FAT16")},
        {":/images/FAT32_cutline.png", QT_TR_NOOP("FAT32")},
        {":/images/Unformatted_cutline.png", QT_TR_NOOP("Unformatted")},
        {":/images/UnAllocate_cutline.png", QT_TR_NOOP("Unallocated")},
        {":/images/LinuxExt2_cutline.png", QT_TR_NOOP("Unknown")},
    };
    m_legendLayout->setContentsMargins(10, 5, 5, 5);
    m_legendLayout->setSpacing(0);
    for (const Item &item : items) {
        QLabel *picture = new QLabel;
        picture->setPixmap(QPixmap(QLatin1String(item.picture)));
        QLabel *text = new QLabel(tr(item.text));
        m_legendLayout->addWidget(picture);
        m_legendLayout->addSpacing(1);
        m_legendLayout->addWidget(text);
        m_legendLayout->addSpacing(10);
    }
    m_legendLayout->addStretch();
    m_legendFrame->setLayout(m_legendLayout);
}

QBoxLayout *CDiskLayoutMain::rightColumnLayout() const
{
    return m_rightLayout;
}

// The width is in pixels and applies to holder, caption label and bar alike. Widths are set before
// setDisk(), so the refill runs with the new width in place. A disk missing from the records gets
// an empty list through value().
void CDiskLayoutMain::resizeBars(int width)
{
    const QVector<QVector<PartitionInfo>> records = G_PVL ? G_PVL->getDiskPartList() : QVector<QVector<PartitionInfo>>();
    // Bars exist only for the disks found at construction; a disk that appeared later has none.
    const int count = qMin(m_diskCount, m_diskBars.size());
    for (int i = 0; i < count; ++i) {
        m_holderLabels[i]->setFixedSize(width, kBarHeight);
        m_diskBars[i]->m_label->setFixedWidth(width);
        m_diskBars[i]->setFixedWidth(width);
        m_diskBars[i]->setDisk(i, records.value(i));
    }
}

// The bars are kept narrower than the frame around them. With a layout width of 1000, three disks
// and a 17-pixel scroll bar, a shown panel gives a frame of 790 and bars of 763; a hidden one
// gives 1000 and 975.
void CDiskLayoutMain::recvActionPanel(bool on)
{
    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::recvActionPanel() start..."));
    m_layoutWidth = m_commFunction->getLayoutWidth();
    // Two rows of 78 plus 10 pixels of margin take 166 before spacing, within the 175 of
    // recvPartitionList(); three rows already need 234, so width is set aside for the scroll bar.
    const int scrollBar = m_diskCount > 2 ? m_scrollArea->verticalScrollBar()->sizeHint().width() : 0;
    if (on) {
        m_panelFrame->show();
        m_barFrame->setFixedWidth(m_layoutWidth - 210);
        resizeBars(m_layoutWidth - scrollBar - 220);
    } else {
        m_panelFrame->hide();
        m_barFrame->setFixedWidth(m_layoutWidth);
        resizeBars(m_layoutWidth - scrollBar - 8);
    }
    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::recvActionPanel() end..."));
}

void CDiskLayoutMain::recvPartitionList(bool on)
{
    m_windowHeight = m_commFunction->getWindowHeight();
    if (on) {
        m_tableFrame->show();
        if (m_diskCount >= 1) {
            m_rightLayout->setAlignment(m_scrollArea, Qt::AlignTop);
            // One row needs 88 pixels with its margins, hence 90; from two disks on the area stays
            // at 175 and scrolls. Fixing the height also overrides the limits set by the other
            // branch.
            m_scrollArea->setFixedHeight(m_diskCount == 1 ? 90 : 175);
        }
    } else {
        m_tableFrame->hide();
        // The 175 px left for menu, tool bar, legend and information bar fit only some fonts
        // and styles. A fixed height would then push the layout past the window, clipping its
        // bottom, and a window without a minimum of its own would grow at every resize: the
        // bar area yields instead, up to that height.
        m_scrollArea->setMinimumHeight(0);
        // A window 600 high allows 425 pixels; one below 175 gives 0 instead of a negative
        // maximum.
        m_scrollArea->setMaximumHeight(qMax(0, m_windowHeight - 175));
        // Without an alignment flag the layout may stretch the area over the space the table left.
        m_rightLayout->setAlignment(m_scrollArea, Qt::Alignment());
    }
}

void CDiskLayoutMain::recvActionLegend(bool on)
{
    m_legendFrame->setVisible(on);
}

void CDiskLayoutMain::recvDiskInformation(bool on)
{
    m_infoBarFrame->setVisible(on);
}

// With true the column runs table, bars, legend from the top down; with false it is fully
// reversed, so the legend moves to the top as well.
void CDiskLayoutMain::recvDiskLocation(bool top)
{
    m_rightLayout->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::BottomToTop);
}

void CDiskLayoutMain::setScrollAreaPos(int disk)
{
    if (disk < 0 || disk >= m_holderLabels.size())
        return;
    // Scroll by where the box really put the disk's bar, not by an assumed pitch: its caption
    // comes to the top of the view (the bar area's own top margin above it), or, near the end
    // of the list, as high as the scroll range lets it.
    m_barLayout->activate();
    // The holder's y is relative to m_barFrame, the scrolled widget, so it works directly as a
    // scroll value. A first bar lying just below the 5-pixel margin gives 0.
    const int top = m_holderLabels.at(disk)->y() - m_barLayout->contentsMargins().top();
    m_scrollArea->verticalScrollBar()->setValue(top);
}

// Refills existing bars from what G_PVL returns now. With three bars and two disks the third is
// hidden, and shown again if the count returns to three; with four disks the fourth gets no bar.
void CDiskLayoutMain::reloadDiskBar()
{
    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::reloadDiskBar() [begin]"));
    m_diskCount = diskCountOfCache();
    const QVector<QVector<PartitionInfo>> records = G_PVL ? G_PVL->getDiskPartList() : QVector<QVector<PartitionInfo>>();
    for (int i = 0; i < m_diskBars.size(); ++i) {
        // A disk that went away leaves its bar empty rather than showing stale blocks.
        m_holderLabels[i]->setVisible(i < m_diskCount);
        if (i >= m_diskCount)
            continue;
        m_diskBars[i]->setLabelText(tr("  Disk%1  ").arg(i) + diskSizeText(i));
        m_diskBars[i]->setDisk(i, records.value(i));
    }
    G_LogInfo.info(QStringLiteral("CDiskLayoutMain::reloadDi skBar() [end]"));
}

void CDiskLayoutMain::setFocusedDisk(int disk, int part)
{
    Q_UNUSED(part);
    if (G_PVL)
        m_partCountList = G_PVL->getPartCountList();
    // A number that matches no bar, such as -1, clears the marks of all of them.
    for (int i = 0; i < m_diskBars.size(); ++i) {
        if (i == disk)
            continue;
        m_diskBars[i]->m_label->setNormalStyle();
        m_barWidgets = m_diskBars[i]->m_widgets;
        for (CDiskWidget *block : qAsConst(m_barWidgets)) {
            block->m_selected = false;
            // m_selected is a plain field read while painting, so the change shows only after a
            // repaint is requested.
            block->update();
        }
    }
}
