#ifndef CDISKSELECTPAGE_H
#define CDISKSELECTPAGE_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

class CDiskBar;
class QLabel;

// What the two choices of where to search share: one bar per disk in a scroll area, of which
// the user picks an unallocated block. Each page keeps its own class and translation context;
// the texts it passes are translated in the context it names.
class CDiskSelectPage : public QWizardPage
{
    Q_OBJECT
public:
    // The wizard's copies of the engine's disks, read once for all its pages.
    struct Disks {
        int count = 0;
        QVector<int> partCounts;
        QVector<QVector<PartitionInfo>> records;
    };

    ~CDiskSelectPage() override;

    QList<QLabel *> getFrameList() const { return m_frameList; }
    QList<CDiskBar *> getDiskBarList() const { return m_diskBarList; }

protected:
    // Untranslated; prompt, the line above the disks, may be null.
    struct Texts {
        const char *title;
        const char *subTitle;
        const char *prompt;
        const char *next;
    };
    // context: the page's class name. onlyWithFreeSpace hides the disks without an unallocated block.
    CDiskSelectPage(const Disks &disks, QWidget *parent, const char *context, const Texts &texts,
                    bool onlyWithFreeSpace);

private:
    QList<QLabel *> m_frameList;
    QList<CDiskBar *> m_diskBarList;
};

#endif // CDISKSELECTPAGE_H
