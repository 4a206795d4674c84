#pragma once
// ShellExecute for the one use the library makes of it: the verb "open" on a program, started
// with its parameters in a working folder, without waiting for it. Values above 32 mean the
// program started; 2, 3, 5 and 31 are the file-not-found, path-not-found, access-denied and
// no-association errors. A parameter that starts with "\" is an absolute path as this layer
// hands paths out, and reaches the program in its "/" form; other parameters pass unchanged.

#include "Win32Types.h"

HINSTANCE ShellExecuteA(HWND owner, const char *verb, const char *file, const char *parameters,
                        const char *directory, int show);
HINSTANCE ShellExecuteW(HWND owner, const WCHAR *verb, const WCHAR *file, const WCHAR *parameters,
                        const WCHAR *directory, int show);
