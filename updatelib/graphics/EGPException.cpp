#include "graphics/EGPException.h"

#include "framework/SysUtils.h"

namespace {
const char *StatusText(TGPStatus status)
{
    switch (status) {
    case Ok: return "Ok";
    case GenericError: return "Generic error";
    case InvalidParameter: return "Invalid parameter";
    case OutOfMemory: return "Out of memory";
    case ObjectBusy: return "Object busy";
    case InsufficientBuffer: return "Insufficient buffer";
    case NotImplemented: return "Not implemented";
    case Win32Error: return "System error";
    case WrongState: return "Wrong state";
    case Aborted: return "Aborted";
    case FileNotFound: return "File not found";
    case ValueOverflow: return "Value overflow";
    case AccessDenied: return "Access denied";
    case UnknownImageFormat: return "Unknown image format";
    case PropertyNotFound: return "Property not found";
    case PropertyNotSupported: return "Property not supported";
    }
    return "Unknown error";
}
}

EGPException::EGPException(TGPStatus status)
    : Exception(StrFormat("Picture error %d: %s", int(status), StatusText(status))), m_status(status)
{
}

void CheckStatus(TGPStatus status)
{
    if (status != Ok)
        throw EGPException(status);
}
