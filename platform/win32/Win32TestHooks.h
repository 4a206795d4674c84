#pragma once
// Seams for tests: each hook, when set, replaces one thing this layer would otherwise ask the
// system. All are plain function pointers so the table needs no destruction at unload.

#include "Win32Types.h"

#include <string>
#include <vector>

struct SYSTEMTIME;

// One start of a program as ShellExecute would make it, after the quotes were stripped from
// the file and the parameters were split.
struct ShellLaunch
{
    std::string verb;
    std::string file;        // POSIX path
    std::string parameters;  // as given, unsplit
    std::vector<std::string> arguments;
    std::string directory;   // POSIX path, empty for the current folder
    int show = 0;
};

struct Win32TestHooks
{
    void (*localTime)(SYSTEMTIME *time) = nullptr;
    // The locale's text for a LOCALE_* item, or null to ask the system.
    const char *(*localeInfo)(DWORD item) = nullptr;
    // Replaces starting the program; returns the ShellExecute value.
    int (*launch)(const ShellLaunch &launch) = nullptr;
    // POSIX paths of the main program and of this library; null to ask the system.
    const char *(*programPath)() = nullptr;
    const char *(*libraryPath)() = nullptr;
    // The process's command line as GetCommandLine gives it (UTF-8); null to ask the system.
    const char *(*commandLine)() = nullptr;
};

Win32TestHooks &Win32Hooks();
