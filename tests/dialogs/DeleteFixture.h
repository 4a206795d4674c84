#ifndef DELETEFIXTURE_H
#define DELETEFIXTURE_H

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "FakeEngine.h"
#include "Globals.h"

#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

// The engine double, keeping the delete-all request (its call log names only the shred flag).
struct DeleteFixtureEngine : FakeEngine {
    std::vector<RemovePartitionParam> deleteAllRequests;

    int OpAddDeleteAll(int disk, const RemovePartitionParam *param) override
    {
        if (param)
            deleteAllRequests.push_back(*param);
        return FakeEngine::OpAddDeleteAll(disk, param);
    }
};

// Two disks whose engine numbers differ from their positions, so a request that carries a
// position instead of an engine number is caught:
//   position 0 = engine disk 3: [0] NTFS part 11 "E:" "Data", [1] free part 12,
//                               [2] FAT32 part 13 no letter "USB", [3] FAT16 part 14 "G:"
//   position 1 = engine disk 9: [0] NTFS part 21 "H:"
// G_PVL points at the binding while the fixture lives; the message-box result starts at 0.
struct DeleteFixture {
    DeleteFixtureEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    DeleteFixture()
    {
        engine.installInto(*binding);
        engine.addDisk(3, 8ull << 30).records = {
            FakeEngine::record(3, 11, 2048, 409600, PSI_NTFS, 'E', u"Data"),
            FakeEngine::record(3, 12, 411648, 409600, PSI_Unallocated),
            FakeEngine::record(3, 13, 821248, 409600, PSI_FAT32, 0, u"USB"),
            FakeEngine::record(3, 14, 1230848, 409600, PSI_FAT16, 'G'),
        };
        engine.addDisk(9, 4ull << 30).records = {FakeEngine::record(9, 21, 2048, 409600, PSI_NTFS, 'H')};
    }
    ~DeleteFixture()
    {
        if (G_PVL == binding.get())
            G_PVL = nullptr;
        CCommFunction::instance()->setMsgBoxResult(0);
    }

    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        CCommFunction::instance()->setMsgBoxResult(0);
        return true;
    }

    // The engine calls of one operation, as "Name arg arg ...".
    QStringList calls(const QString &operation) const
    {
        QStringList found;
        for (const std::string &call : engine.callLog()) {
            const QString text = QString::fromStdString(call);
            if (text == operation || text.startsWith(operation + QLatin1Char(' ')))
                found << text;
        }
        return found;
    }

    void pend(int n)
    {
        while (int(engine.pendingCount()) < n)
            engine.queueOperation(FakeEngine::Pending{});
    }
};

// The log lines written from now on (the log file is shared by every test of the process).
class DeleteFixtureLog
{
public:
    DeleteFixtureLog()
    {
        G_LogInfo.debug(QStringLiteral("-- test mark --"));
        QFile file(CLogInfo::logFilePath());
        m_from = file.open(QIODevice::ReadOnly) ? file.size() : 0;
    }

    // The message part of each new line that contains marker, in order.
    QStringList messages(const QString &marker) const
    {
        QFile file(CLogInfo::logFilePath());
        QStringList out;
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_from))
            return out;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const int at = line.indexOf(marker);
            if (at >= 0)
                out << line.mid(at);
        }
        return out;
    }

    // Whole lines (with the level) that contain marker.
    QStringList lines(const QString &marker) const
    {
        QFile file(CLogInfo::logFilePath());
        QStringList out;
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_from))
            return out;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.contains(marker))
                out << line;
        }
        return out;
    }

private:
    qint64 m_from = 0;
};

// True when the box shows a picture (the failure box has none for an invalid argument).
inline bool DeleteFixtureHasPicture(QWidget *box)
{
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->isVisibleTo(box) && !label->pixmap(Qt::ReturnByValue).isNull())
            return true;
    }
    return false;
}

// The visible wrapped labels that are given less height than their text needs.
inline QStringList DeleteFixtureCutTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            cut << label->text();
    }
    return cut;
}

#endif // DELETEFIXTURE_H
