#pragma once
// Sizes in skin files are given at 96 dots per inch.

#include <cstdint>

int32_t SkinScaleToScreen(int32_t size);
