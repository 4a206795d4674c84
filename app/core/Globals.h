#ifndef GLOBALS_H
#define GLOBALS_H

#include <QColor>
#include <QString>

class CGetDiskInfo;
class CLogInfo;
class CUpdateDll;

// Program-wide values, built before main runs (in the order of Globals.cpp) and kept for the
// whole process. Only the GUI thread writes them: main and CCommFunction::ReadIniFile.

extern QColor G_SplashFrameColor;        // frame of the splash's progress bar
extern QString G_HelpUrl;                // link 0; replaced from the settings file
extern QString G_SupportCenterUrl;       // link 3; replaced from the settings file
extern QString G_CustomerServiceUrl;     // link 4; replaced from the settings file
extern QColor G_DiskBarBackgroundColor;  // background of a partition bar
extern CUpdateDll G_UpdateDll;
extern CLogInfo G_LogInfo;
extern QColor G_BlockFocusColor;         // frame of the selected partition block
extern QColor G_BlockFrameColor;         // frame of a partition block
extern QString G_ImgFat16;
extern QString G_ImgFat32;
extern QString G_ImgHandleLeft;
extern QString G_ImgHandleRight;
extern QString G_ImgLinuxExt2;
extern QString G_ImgNtfs;
extern QString G_ImgUnformatted;
extern QString G_ImgUnallocated;

// Set by main: the one engine binding (null before and after it exists), and the WinPE
// setting (non-zero hides the Help buttons of dialogs and wizards).
extern CGetDiskInfo *G_PVL;
extern int G_WinPEMode;

#endif // GLOBALS_H
