/*
 * Raised by TStream::ReadBuffer when fewer bytes arrive than requested.
 */
#pragma once

#include "framework/EStreamError.h"

class EReadError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
