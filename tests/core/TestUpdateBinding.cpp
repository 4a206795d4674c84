#include "CUpdateDll.h"
#include "TestRegistry.h"

#include <QLibrary>
#include <QtTest>

namespace {

struct Counts {
    int init = 0, uninit = 0, check = 0, lastMode = -1;
};

// Reads and resets the call counts of a recording update library loaded in this process.
class Recorder
{
public:
    explicit Recorder(const char *path) : m_library(QString::fromLatin1(path))
    {
        m_counts = reinterpret_cast<void (*)(int *, int *, int *, int *)>(m_library.resolve("RecorderCounts"));
        m_reset = reinterpret_cast<void (*)()>(m_library.resolve("RecorderReset"));
        if (m_reset)
            m_reset();
    }
    bool ok() const { return m_counts && m_reset; }
    Counts counts() const
    {
        Counts c;
        m_counts(&c.init, &c.uninit, &c.check, &c.lastMode);
        return c;
    }

private:
    QLibrary m_library;
    void (*m_counts)(int *, int *, int *, int *) = nullptr;
    void (*m_reset)() = nullptr;
};

} // namespace

// The update library must be initialised once when bound and shut down once at exit, even
// when binding fails halfway; the update check must reach it with the mode the caller gave.
class TestUpdateBinding : public QObject
{
    Q_OBJECT
private slots:
    void missingLibrary();
    void boundLibraryIsInitialisedAndShutDownOnce();
    void missingExportStillShutsDownWhatWasInitialised();
};

void TestUpdateBinding::missingLibrary()
{
    CUpdateDll binding;
    QCOMPARE(binding.LoadDll(QDir::current().filePath(QStringLiteral("nowhere/libStavix.so"))), -1);
    binding.CheckAppUpdateByDll(1);  // nothing bound: nothing happens
    QCOMPARE(CUpdateDll().LoadDll(), -1);  // no library beside the test program either
}

void TestUpdateBinding::boundLibraryIsInitialisedAndShutDownOnce()
{
    Recorder recorder(TESSARY_UPDATE_RECORDER);
    QVERIFY(recorder.ok());
    {
        CUpdateDll binding;
        QCOMPARE(binding.LoadDll(QStringLiteral(TESSARY_UPDATE_RECORDER)), 0);
        Counts c = recorder.counts();
        QCOMPARE(c.init, 1);
        QCOMPARE(c.check, 0);  // binding checks nothing by itself
        QCOMPARE(c.uninit, 0);

        binding.CheckAppUpdateByDll(1);  // the forced check of the update command
        c = recorder.counts();
        QCOMPARE(c.check, 1);
        QCOMPARE(c.lastMode, 1);
        binding.CheckAppUpdateByDll(0);
        QCOMPARE(recorder.counts().lastMode, 0);
    }
    const Counts c = recorder.counts();
    QCOMPARE(c.uninit, 1);
    QCOMPARE(c.init, 1);
}

void TestUpdateBinding::missingExportStillShutsDownWhatWasInitialised()
{
    Recorder recorder(TESSARY_UPDATE_RECORDER_NO_CHECK);
    QVERIFY(recorder.ok());
    {
        CUpdateDll binding;
        QCOMPARE(binding.LoadDll(QStringLiteral(TESSARY_UPDATE_RECORDER_NO_CHECK)), -1);
        QCOMPARE(recorder.counts().init, 1);
        binding.CheckAppUpdateByDll(0);  // the missing export is never called
        QCOMPARE(recorder.counts().uninit, 0);
    }
    QCOMPARE(recorder.counts().uninit, 1);
    QCOMPARE(recorder.counts().init, 1);
}

TESSARY_TEST_CLASS(TestUpdateBinding)
#include "TestUpdateBinding.moc"
