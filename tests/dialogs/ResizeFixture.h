#ifndef RESIZEFIXTURE_H
#define RESIZEFIXTURE_H

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "Globals.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <cstring>
#include <memory>

// Shared by the resize and copy dialog tests: the engine double behind a binding published in
// G_PVL for as long as the fixture lives. Script the disks first, then call load().
//
// The double's call log keeps only a copy request's numbers; the full request block is kept
// here so that tests can read every field the dialog filled.
class ResizeEngine : public FakeEngine
{
public:
    int OpAddCopy(int disk, int part, const CopyPartitionParam *param) override
    {
        if (param) {
            lastCopy = *param;
            copySource = {disk, part};
        }
        return FakeEngine::OpAddCopy(disk, part, param);
    }
    CopyPartitionParam lastCopy{};
    QPair<int, int> copySource{-1, -1};
};

struct ResizeFixture {
    ResizeEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    ResizeFixture()
    {
        engine.installInto(*binding);
        CCommFunction::instance()->setMsgBoxResult(0);
    }
    ~ResizeFixture()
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

    void pend(int n)
    {
        while (int(engine.pendingCount()) < n)
            engine.queueOperation(FakeEngine::Pending{});
    }
};

// Makes w the active window and gives the focus to target, as a user's click would.
inline bool focusInWindow(QWidget *w, QWidget *target)
{
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        return false;
    target->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return target->hasFocus(); });
}

// Runs a tool from the build's packages with text on its standard input; its output, or a
// null array when it failed.
inline QByteArray runResizeTool(const QString &name, const QStringList &arguments, const QByteArray &input = {})
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return QByteArray();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QByteArray();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// A sparse image of the given size partitioned by sfdisk from a script ("label: dos" first).
inline bool makeResizeImage(const QString &path, qint64 bytes, const QByteArray &table)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return false;
    file.close();
    return !runResizeTool(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), path},
                          table)
                .isNull();
}

#endif // RESIZEFIXTURE_H
