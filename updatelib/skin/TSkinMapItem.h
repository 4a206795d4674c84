#pragma once
// One entry of an item's map list; consumers decide what the ids mean.

#include <cstdint>

class TSkinMapItem
{
public:
    int32_t Id = 0;
    int32_t LangId = 0;
    int32_t Target = 0;
};
