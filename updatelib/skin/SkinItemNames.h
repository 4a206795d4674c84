#pragma once
// Item and picture names compare without regard to case.

#include "framework/SysUtils.h"

// <0, 0 or >0 as a sorts before, with or after b, ignoring ASCII case.
int SkinCompareNames(const AnsiString &a, const AnsiString &b);
