/*
 * Raised by StrToDateTime for text it cannot read.
 */
#pragma once

#include "framework/Exception.h"

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
