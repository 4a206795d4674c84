// Placeholder exports until the update check lands.
#define STAVIX_EXPORT extern "C" __attribute__((visibility("default")))

STAVIX_EXPORT void InitDll() {}
STAVIX_EXPORT void UnInitDll() {}
STAVIX_EXPORT void CheckAppUpdateByDll(int) {}
