/*
 * Raised by TStream::WriteBuffer when fewer bytes are written than requested.
 */
#pragma once

#include "framework/EStreamError.h"

class EWriteError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
