#pragma once

#include "framework/Exception.h"

// A picture's data cannot be read or is of an unknown kind.
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};
