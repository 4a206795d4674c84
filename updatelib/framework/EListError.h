/*
 * Raised by TList when an index is out of range.
 */
#pragma once

#include "framework/Exception.h"

class EListError : public Exception
{
public:
    using Exception::Exception;
};
