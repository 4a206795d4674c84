#ifndef ENGINEFIXTURE_H
#define ENGINEFIXTURE_H

#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "Globals.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

// A binding published in G_PVL over the in-process engine, for as long as the fixture lives.
// Script the engine's disks first, then call load().
struct EngineFixture {
    FakeEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    EngineFixture() { engine.installInto(*binding); }
    ~EngineFixture()
    {
        if (G_PVL == binding.get())
            G_PVL = nullptr;
    }

    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }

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

    // Fills the queue up to n pending operations.
    void pend(int n)
    {
        while (int(engine.pendingCount()) < n)
            engine.queueOperation(FakeEngine::Pending{});
    }
};

#endif // ENGINEFIXTURE_H
