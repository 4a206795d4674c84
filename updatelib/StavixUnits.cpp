#include "StavixUnits.h"

#include <algorithm>

extern "C" {
extern StavixUnit __start_stavix_units[] __attribute__((weak));
extern StavixUnit __stop_stavix_units[] __attribute__((weak));
}

namespace {
constexpr int kMaxUnits = 64;
// Plain data: the record of what was loaded must survive until the unload routine runs.
const StavixUnit *s_loaded[kMaxUnits];
int s_loadedCount = 0;
bool s_isLoaded = false;

__attribute__((constructor)) void LibraryLoaded()
{
    StavixUnits::LoadAll();
}

__attribute__((destructor)) void LibraryUnloaded()
{
    StavixUnits::UnloadAll();
}
}

int StavixUnits::Ordered(const StavixUnit **units, int max)
{
    const StavixUnit *all[kMaxUnits];
    int count = 0;
    for (StavixUnit *u = __start_stavix_units; u && u < __stop_stavix_units && count < kMaxUnits; ++u)
        all[count++] = u;
    std::stable_sort(all, all + count, [](const StavixUnit *a, const StavixUnit *b) {
        return a->order < b->order;
    });
    const int n = std::min(count, max);
    std::copy(all, all + n, units);
    return n;
}

void StavixUnits::LoadAll()
{
    if (s_isLoaded)
        return;
    s_isLoaded = true;
    const StavixUnit *units[kMaxUnits];
    const int count = Ordered(units, kMaxUnits);
    s_loadedCount = 0;
    for (int i = 0; i < count; ++i) {
        // A unit whose load routine fails is not unloaded; the others go on, since a failure
        // here cannot be reported to whoever loads the library.
        try {
            if (units[i]->initialize)
                units[i]->initialize();
            s_loaded[s_loadedCount++] = units[i];
        } catch (...) {
        }
    }
}

void StavixUnits::UnloadAll()
{
    if (!s_isLoaded)
        return;
    while (s_loadedCount > 0) {
        const StavixUnit *unit = s_loaded[--s_loadedCount];
        try {
            if (unit->finalize)
                unit->finalize();
        } catch (...) {
        }
    }
    s_isLoaded = false;
}

bool StavixUnits::Loaded()
{
    return s_isLoaded;
}
