/*
 * A distinct type for handlers, still caught as EStreamError.
 */
#pragma once

#include "framework/EStreamError.h"

class EFOpenError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
