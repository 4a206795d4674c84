#pragma once

#include "framework/Exception.h"

// Help context numbers of the text stream's errors.
constexpr int hcKyOsError = 3001;
constexpr int hcKyOsFailure = 3002;
constexpr int hcKyAppendReversed = 3003;
constexpr int hcKyWriteReversed = 3004;
constexpr int hcKyOddByteCount = 3005;

class EKyTextStream : public Exception
{
public:
    using Exception::Exception;
};
