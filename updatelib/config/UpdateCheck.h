#pragma once
// Deciding whether an update check is due and starting the updater. The updater, Upvane.exe,
// lives in the main program's folder and reads Upvane.ini there; it is given the path of
// CvConfig.ini in that folder.

#include "config/TConfig.h"

// Null before the library's load routine and after its unload routine.
TConfig *UpvaneConfigPtr();

WideString GetUpvaneIniPath();
void OpenFallbackConfig();
void OpenUpvaneIni();
AnsiString ReadProductID();
void WriteUpvaneProductID(const AnsiString &productId);
void WriteUpvaneEmail(const AnsiString &email);
// The e-mail text handed to the updater; none is known to this library, so it is empty.
AnsiString ObtainUserEmail();

// Returns whether the updater was started. Raises when Upvane.ini cannot be written; the
// updater is not started then.
bool RunUpdateCheck(bool forced, const AnsiString &productId, const AnsiString &email);
