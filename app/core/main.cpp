#include "CCommFunction.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CInstanceLock.h"
#include "CLogInfo.h"
#include "CUpdateDll.h"
#include "Globals.h"

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QSettings>
#include <QSplashScreen>
#include <QTextCodec>
#include <QTranslator>

#include "CMainWindow.h"
#include "CWizardModeDialog.h"

namespace {

void showStartupBox(const QString &message, const QString &detail = QString())
{
    CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), QObject::tr("Corvane Tessary Free"), message,
                     detail, QObject::tr("Close"));
    box.exec();
}

// A disk image the engine could not open is listed as an empty disk of no size; without a word
// here the user would not learn that the path is wrong, or why.
void reportUnopenedDisks(const CGetDiskInfo &binding)
{
    QStringList lines;
    for (const CGetDiskInfo::UnopenedDisk &disk : binding.getUnopenedDisks()) {
        G_LogInfo.warn(QStringLiteral("main() Failed to open disk [%1], code %2").arg(disk.path).arg(disk.code));
        lines << QObject::tr("Failed to open disk %1 %2.").arg(disk.path, GetErrorText(disk.code));
    }
    if (!lines.isEmpty())
        showStartupBox(QObject::tr("Failed to open disk!"), lines.join(QLatin1Char('\n')));
}

// Keeps G_PVL pointing at main's engine binding exactly while that object exists.
struct PublishedBinding {
    CGetDiskInfo binding;
    PublishedBinding() { G_PVL = &binding; }
    ~PublishedBinding() { G_PVL = nullptr; }
};

} // namespace

int main(int argc, char **argv)
{
    // Declared in the reverse of the tear-down order: leaving main by any return destroys the
    // engine binding first and the application object last.
    QApplication app(argc, argv);
    // The windows were laid out for the 8-point dialog font of the platform they came from;
    // this desktop's default is larger and would wrap or cut their fixed-size texts.
    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(8);
    QApplication::setFont(dialogFont);

    CInstanceLock semaphore(QStringLiteral("RPXPqn"));
    semaphore.acquire();
    // Held until main returns; the kernel lets go of it when the process ends in any way.
    CInstanceLock guard(QStringLiteral("SystemObject"));
    if (!guard.tryAcquire()) {
        showStartupBox(QObject::tr("Corvane Tessary Free has already been running!"));
        G_LogInfo.warn(guard.errorString());
        semaphore.release();
        return 0;
    }
    semaphore.release();

    QTranslator translator;
    if (translator.load(QStringLiteral("Language_En")))
        app.installTranslator(&translator);
    else
        G_LogInfo.warn(QStringLiteral("main() [Load Language_En.qm] failed!"));

    G_LogInfo.info(QStringLiteral("main() [Get disks info] start..."));

    if (G_UpdateDll.LoadDll() != 0) {
        showStartupBox(QObject::tr("Load Updatedll Failed!"));
        return -1;
    }

    const QString iniPath = QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini");
    G_LogInfo.info(QStringLiteral("main() QCoreApplication::applicationDirPath() ") + iniPath);
    G_WinPEMode = 0;
    int startMode = 0;
    int isCheckUpdate = 0;
    {
        QSettings settings(iniPath, QSettings::IniFormat);
        startMode = settings.value(QStringLiteral("startMode"), QStringLiteral("0")).toInt();
        isCheckUpdate = settings.value(QStringLiteral("isCheckUpdate"), QStringLiteral("0")).toInt();
        G_WinPEMode = settings.value(QStringLiteral("WinPE/isWinPEMode"), QStringLiteral("0")).toInt();
    }

    if (isCheckUpdate == 0)
        G_UpdateDll.CheckAppUpdateByDll(0);

    QPixmap splashPicture(QStringLiteral(":/images/startup.png"));
    QSplashScreen splash(splashPicture);
    splash.show();
    app.processEvents();

    PublishedBinding engine;
    if (G_PVL->LoadDll() != 0) {
        showStartupBox(QObject::tr("Load Dll Failed!"));
        return 0;
    }
    if (G_PVL->Init() != 0) {
        showStartupBox(QObject::tr("Load Data Failed!"));
        return 0;
    }
    if (G_PVL->getDisk_PartInfo() != 0)
        G_LogInfo.warn(QStringLiteral("main() Failed to getDisk_PartInfo!"));
    if (G_PVL->OpGetDiskPhyscialInfo() != 0)
        G_LogInfo.warn(QStringLiteral("main() Failed to OpGetDiskPhyscialInfo!"));
    G_LogInfo.info(QStringLiteral("main() [Get disks info] end..."));

    // There is no codec named "System" here; the locale's own codec is what it stood for.
    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());

    splash.close();
    // After the splash, which stays on top of every window and would hide the box.
    reportUnopenedDisks(*G_PVL);

    // Both windows exist in either mode and outlive main's locals: neither is deleted here.
    QWidget *mainWindow = CMainWindow::instance();
    QDialog *launcher = new CWizardModeDialog;
    if (startMode == 1) {
        launcher->setModal(false);
        launcher->show();
    } else {
        // Any value but 1 starts in Expert Mode rather than with no window.
        mainWindow->showMaximized();
    }

    return app.exec();
}
