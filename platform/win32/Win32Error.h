#pragma once
// The calling thread's last error, as GetLastError keeps it, and the system's text for a code.

#include "Win32Types.h"

#include <string>

DWORD GetLastError();
void SetLastError(DWORD code);
// Translates the errno of a failed POSIX call into the Win32 code a caller would have seen.
DWORD Win32ErrorFromErrno(int err);
// Sets the last error from errno and returns it.
DWORD SetLastErrorFromErrno();
// The system's text for a code, as FormatMessage gives it for SysErrorMessage.
std::string SysErrorMessage(DWORD code);
