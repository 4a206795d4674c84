// Definitions live in one file so that they are constructed in exactly this order (C++ keeps
// the order of definition within a translation unit) and destroyed in reverse: the update
// library is shut down after the log, since G_UpdateDll is built before G_LogInfo.
#include "Globals.h"

#include "CLogInfo.h"
#include "CUpdateDll.h"

#include <QObject>

QColor G_SplashFrameColor(117, 143, 162);
QString G_HelpUrl = QObject::tr("https://www.corvane.example/tessary-free/help/");
QString G_SupportCenterUrl = QObject::tr("https://support.corvane.example/");
QString G_CustomerServiceUrl = QObject::tr("https://support.corvane.example/ticket/");
QColor G_DiskBarBackgroundColor(175, 188, 196);
CUpdateDll G_UpdateDll;
CLogInfo G_LogInfo;
QColor G_BlockFocusColor(255, 254, 75);
QColor G_BlockFrameColor(116, 117, 122);
QString G_ImgFat16 = QStringLiteral(":/images/FAT16.png");
QString G_ImgFat32 = QStringLiteral(":/images/FAT32.png");
QString G_ImgHandleLeft = QStringLiteral(":/images/handle_L.png");
QString G_ImgHandleRight = QStringLiteral(":/images/handle_R.png");
QString G_ImgLinuxExt2 = QStringLiteral(":/images/LinuxExt2.png");
QString G_ImgNtfs = QStringLiteral(":/images/NTFS.png");
QString G_ImgUnformatted = QStringLiteral(":/images/Unformatted.png");
QString G_ImgUnallocated = QStringLiteral(":/images/UnAllocate.png");

CGetDiskInfo *G_PVL = nullptr;
int G_WinPEMode = 0;
