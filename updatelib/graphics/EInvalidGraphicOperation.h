#pragma once

#include "framework/Exception.h"

// An operation the picture does not allow in its state (resizing a picture that is not editable).
class EInvalidGraphicOperation : public Exception
{
public:
    using Exception::Exception;
};
