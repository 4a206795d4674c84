/*
 * Creates the shared TConfig at load, then flushes and frees it at unload.
 */
#include "config/SysConfigs.h"

#include "StavixUnits.h"

namespace {
TConfig *s_globalConfig = nullptr;

void InitSysConfigs()
{
    s_globalConfig = new TConfig;
}

void DoneSysConfigs()
{
    TConfig *config = s_globalConfig;
    // Cleared first, so GlobalConfigPtr already returns null during the flush.
    s_globalConfig = nullptr;
    if (config)
        config->Flush();
    delete config;
}
}

TConfig *GlobalConfigPtr()
{
    return s_globalConfig;
}

STAVIX_UNIT(SysConfigs, 400, &InitSysConfigs, &DoneSysConfigs);
