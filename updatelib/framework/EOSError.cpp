/*
 * Builds the message from the code and its system text, and keeps the code for callers.
 */
#include "framework/EOSError.h"

#include "framework/SysUtils.h"

#include "Win32Error.h"

EOSError::EOSError(uint32_t errorCode)
    : Exception(StrFormat("System Error.  Code: %u.\r\n%s", errorCode, SysErrorMessage(errorCode).c_str())),
      m_errorCode(errorCode)
{
}

void EOSError::RaiseLastOSError()
{
    throw EOSError(GetLastError());
}
