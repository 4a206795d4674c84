#include "Win32TestHooks.h"

#include <type_traits>

namespace {
// Constant-initialised and never destroyed in any way that matters: safe to use from the
// library's load and unload routines whatever order static objects go in.
Win32TestHooks s_hooks;
static_assert(std::is_trivially_destructible<Win32TestHooks>::value,
              "the hook table must outlive every static destructor");
}

Win32TestHooks &Win32Hooks()
{
    return s_hooks;
}
