/*
 * Common base of the stream errors, also thrown directly by TStream.
 */
#pragma once

#include "framework/Exception.h"

class EStreamError : public Exception
{
public:
    using Exception::Exception;
};
