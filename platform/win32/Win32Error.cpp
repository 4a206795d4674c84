/*
 * Keeps a last-error code for each thread and translates errno values into Win32 codes and codes
 * into English text. A failed POSIX call usually passes through SetLastErrorFromErrno, which
 * stores the translated code for a later GetLastError; reading the code does not clear it.
 */
#include "Win32Error.h"

#include <cerrno>
#include <cstring>

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

// Several errno values share one code, so the original cannot be recovered from the result:
// EACCES, EISDIR and EROFS all become ERROR_ACCESS_DENIED.
DWORD Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_HANDLE_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ETXTBSY:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    // Any errno not listed ends up here, whether the failed call was writing or not.
    default: return ERROR_WRITE_FAULT;
    }
}

DWORD SetLastErrorFromErrno()
{
    // Call this right after the failure, since a later library call may change errno.
    const DWORD code = Win32ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

std::string SysErrorMessage(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    // The %1 is part of the returned text; no file name is put in its place.
    case ERROR_BAD_EXE_FORMAT: return "%1 is not a valid Win32 application.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND:
        return "The specified resource type cannot be found in the image file.";
    // The number is printed in decimal.
    default: return "Unknown error " + std::to_string(code) + ".";
    }
}
