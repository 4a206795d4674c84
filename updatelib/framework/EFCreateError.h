/*
 * Adds nothing to EStreamError but a type handlers can single out.
 */
#pragma once

#include "framework/EStreamError.h"

class EFCreateError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
