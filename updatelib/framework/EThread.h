/*
 * Raised by TThread when a new thread cannot be created.
 */
#pragma once

#include "framework/Exception.h"

class EThread : public Exception
{
public:
    using Exception::Exception;
};
