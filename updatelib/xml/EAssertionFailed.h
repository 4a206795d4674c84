#pragma once
// An operation of the document model that is not implemented was reached.

#include "framework/Exception.h"

class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};
