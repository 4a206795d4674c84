/*
 * Builds the page as one column of disk bars in a scroll area, between an optional prompt and a
 * closing line. The constructor does all the work from the records passed in, and position i in
 * both lists is disk i.
 */
#include "CDiskSelectPage.h"

#include "CDiskBar.h"
#include "CWizardFrame.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

CDiskSelectPage::CDiskSelectPage(const Disks &disks, QWidget *parent, const char *context, const Texts &texts,
                                 bool onlyWithFreeSpace)
    : QWizardPage(parent)
{
    const auto text = [context](const char *source) { return QCoreApplication::translate(context, source); };
    CWizardFrame::setLogo(this);
    setTitle(text(texts.title));
    setSubTitle(text(texts.subTitle));

    auto *column = new QVBoxLayout;
    for (int i = 0; i < disks.count && i < disks.records.size(); ++i) {
        const QVector<PartitionInfo> &records = disks.records.at(i);
        CDiskBar *bar = CWizardFrame::selectionBar(i, records);
        auto *frame = static_cast<QLabel *>(bar->parentWidget());
        m_frameList.append(frame);
        m_diskBarList.append(bar);
        column->addWidget(frame);
        if (!onlyWithFreeSpace)
            continue;
        // Records past the disk's count are not examined: with a count of 3 and 5 records, only 0
        // to 2 are. A missing count reads as 0, which hides the disk.
        const int count = qMin(disks.partCounts.value(i), records.size());
        bool hasFree = false;
        for (int j = 0; j < count && !hasFree; ++j)
            hasFree = records.at(j).PartitionType == PSI_Unallocated;
        // Hidden rather than left out, so list positions still match disk numbers.
        if (!hasFree) {
            frame->hide();
            bar->hide();
        }
    }
    column->setContentsMargins(0, 0, 0, 0);
    if (!onlyWithFreeSpace)
        column->addStretch();
    auto *inner = new QFrame;
    inner->setLayout(column);
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameStyle(0);
    // The scroll area takes ownership of inner, whose layout must be set before this call.
    scroll->setWidget(inner);

    auto *layout = new QVBoxLayout(this);
    if (texts.prompt)
        layout->addWidget(new QLabel(text(texts.prompt), this));
    layout->addWidget(scroll);
    layout->addWidget(new QLabel(text(texts.next), this));
}

CDiskSelectPage::~CDiskSelectPage() = default;
