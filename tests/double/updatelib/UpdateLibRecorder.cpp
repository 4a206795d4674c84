// An update library that only counts its calls. Tests load it through CUpdateDll and read the
// counts through RecorderCounts (resolved from the same library).
#define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_init = 0;
int g_uninit = 0;
int g_check = 0;
int g_lastMode = -1;
} // namespace

RECORDER_EXPORT void InitDll()
{
    ++g_init;
}

RECORDER_EXPORT void UnInitDll()
{
    ++g_uninit;
}

#ifndef RECORDER_WITHOUT_CHECK
RECORDER_EXPORT void CheckAppUpdateByDll(int mode)
{
    ++g_check;
    g_lastMode = mode;
}
#endif

RECORDER_EXPORT void RecorderCounts(int *init, int *uninit, int *check, int *lastMode)
{
    *init = g_init;
    *uninit = g_uninit;
    *check = g_check;
    *lastMode = g_lastMode;
}

RECORDER_EXPORT void RecorderReset()
{
    g_init = g_uninit = g_check = 0;
    g_lastMode = -1;
}
