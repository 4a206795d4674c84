#pragma once
// A failed call of the picture layer, carrying the status code it failed with.

#include "framework/Exception.h"

enum TGPStatus {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

class EGPException : public Exception
{
public:
    explicit EGPException(TGPStatus status);
    TGPStatus Status() const { return m_status; }

private:
    TGPStatus m_status;
};

// Raises EGPException unless the status is Ok.
void CheckStatus(TGPStatus status);
