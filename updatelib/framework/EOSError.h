#pragma once

#include "framework/Exception.h"

#include <cstdint>

// A failed system call: the message holds the system's text for ErrorCode.
class EOSError : public Exception
{
public:
    explicit EOSError(uint32_t errorCode);
    uint32_t ErrorCode() const { return m_errorCode; }

    // Raises EOSError for the calling thread's last system error.
    [[noreturn]] static void RaiseLastOSError();

private:
    uint32_t m_errorCode;
};
