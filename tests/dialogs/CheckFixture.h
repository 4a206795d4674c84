#ifndef CHECKFIXTURE_H
#define CHECKFIXTURE_H

#include "DialogFixture.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>

// The engine double whose file-system check can be held inside the engine until the test lets
// it go, and which can queue an operation of its own while it checks (as an engine that
// schedules a boot-time check does).
class CheckHeldEngine : public FakeEngine
{
public:
    int OpCheckPartition(int disk, int part, int mode) override;

    void hold();
    void release();
    bool queueDuringCheck = false;

private:
    std::mutex m_holdMutex;
    std::condition_variable m_released;
    bool m_held = false;
};

// The fixture over CheckHeldEngine; a check still held is let go before the engine goes.
struct CheckEngineFixture : BasicDialogFixture<CheckHeldEngine> {
    ~CheckEngineFixture() { engine.release(); }
};

// A disk image with real file systems, read by the engine library the program ships.
class CheckImage
{
public:
    CheckImage();
    ~CheckImage();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_image; }
    QString folder() const { return m_dir.path(); }

    // A 64 MiB image partitioned by sfdisk with the given script lines ("start=2048, size=40960, type=6").
    bool partition(const QStringList &lines);
    // Makes a file system in the partition at start (sectors, length sectors) with the tool
    // ("mkfs.fat", "mkfs.ext2", "mkntfs") and the files of folder in it, then copies it in place.
    bool makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder = QString());
    // Overwrites bytes of the image (a damaged file system).
    bool poke(qint64 offset, const QByteArray &bytes);
    // Lines for the sidecar beside the image ("letter 2048 E", "inuse 2048").
    bool writeSidecar(const QStringList &lines);

    // Loads the engine library over this image and publishes it in G_PVL.
    bool load();
    CGetDiskInfo *binding() const { return m_binding.get(); }

private:
    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<CGetDiskInfo> m_binding;
};

#endif // CHECKFIXTURE_H
