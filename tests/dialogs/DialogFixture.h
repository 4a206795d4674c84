#ifndef DIALOGFIXTURE_H
#define DIALOGFIXTURE_H

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "Globals.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// The engine double, keeping a copy of every request block a dialog hands it (the double's
// call log names only a few of their fields).
class DialogRecordingEngine : public FakeEngine
{
public:
    std::vector<CreatePartitionParam> creates;
    std::vector<FormatPartitionParam> formats;
    std::vector<ConvertPartitionParam> converts;
    std::vector<RemovePartitionParam> deleteAllRequests;
    CopyPartitionParam lastCopy{};
    QPair<int, int> copySource{-1, -1};

    int OpAddCreate(int disk, int part, const CreatePartitionParam *param) override
    {
        if (param)
            creates.push_back(*param);
        return FakeEngine::OpAddCreate(disk, part, param);
    }
    int OpAddFormat(int disk, int part, const FormatPartitionParam *param) override
    {
        if (param)
            formats.push_back(*param);
        return FakeEngine::OpAddFormat(disk, part, param);
    }
    int OpAddConvert(int disk, int part, const ConvertPartitionParam *param) override
    {
        if (param)
            converts.push_back(*param);
        return FakeEngine::OpAddConvert(disk, part, param);
    }
    int OpAddDeleteAll(int disk, const RemovePartitionParam *param) override
    {
        if (param)
            deleteAllRequests.push_back(*param);
        return FakeEngine::OpAddDeleteAll(disk, param);
    }
    int OpAddCopy(int disk, int part, const CopyPartitionParam *param) override
    {
        if (param) {
            lastCopy = *param;
            copySource = {disk, part};
        }
        return FakeEngine::OpAddCopy(disk, part, param);
    }
};

// The engine calls of one operation, as "Name arg arg ...".
inline QStringList dialogFixtureCalls(const FakeEngine &engine, const QString &operation)
{
    QStringList found;
    for (const std::string &call : engine.callLog()) {
        const QString text = QString::fromStdString(call);
        if (text == operation || text.startsWith(operation + QLatin1Char(' ')))
            found << text;
    }
    return found;
}

// A binding over an engine double, published in G_PVL for as long as the fixture lives.
// Script the engine's disks first, then call load().
template <class Engine>
struct BasicDialogFixture {
    Engine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    BasicDialogFixture() { engine.installInto(*binding); }
    ~BasicDialogFixture()
    {
        if (G_PVL == binding.get())
            G_PVL = nullptr;
    }

    // Reads what the program reads at start-up.
    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }

    QStringList calls(const QString &operation) const { return dialogFixtureCalls(engine, operation); }

    // Fills the queue up to n pending operations.
    void pend(int n)
    {
        while (int(engine.pendingCount()) < n)
            engine.queueOperation(FakeEngine::Pending{});
    }
};

// The operation dialogs' fixture: the recording engine, and a message-box result that starts
// at 0 and is put back to 0 afterwards, so one test's answer never leaks into the next.
struct DialogFixture : BasicDialogFixture<DialogRecordingEngine> {
    DialogFixture() { CCommFunction::instance()->setMsgBoxResult(0); }
    ~DialogFixture() { CCommFunction::instance()->setMsgBoxResult(0); }

    bool load()
    {
        if (!BasicDialogFixture::load())
            return false;
        CCommFunction::instance()->setMsgBoxResult(0);
        return true;
    }
};

#endif // DIALOGFIXTURE_H
