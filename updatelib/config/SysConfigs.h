#pragma once
// The library's own configuration: CvConfig.ini beside the library once InitDll ran.

#include "config/TConfig.h"

// Null before the library's load routine and after its unload routine.
TConfig *GlobalConfigPtr();
inline TConfig &GlobalConfig() { return *GlobalConfigPtr(); }
