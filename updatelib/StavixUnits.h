#pragma once
// The library's units and their life cycle. Each unit names a load routine and an unload
// routine; at load every load routine runs once, in unit order; at unload every unload routine
// whose load routine ran runs once, in reverse order.
//
// Globals of a unit live on the heap, made by its load routine and freed by its unload routine.
// No static object with a non-trivial destructor may live in this library: at process exit such
// objects are destroyed before the main program's globals shut the library down through
// UnInitDll, which would then find them gone.
//
// A unit registers itself in its own source file:
//     STAVIX_UNIT(XmlDocuments, 700, &InitXmlDocuments, &DoneXmlDocuments);
// Orders in use: 100 WideFileUtils, 200 FSClasses, 300 IniUtils, 400 SysConfigs,
// 500 UpdateCheck. The toolkit takes 600 and up (text streams, XML, graphics, skin).

struct StavixUnit
{
    int order;
    const char *name;
    void (*initialize)();
    void (*finalize)();
};

// The registry is a linker-collected section: registering is a constant, so it needs no
// static constructor and works whatever order the objects are linked in. (Sanitizers leave
// globals in named sections unpadded, so the entries stay one array.)
#define STAVIX_UNIT(Name, Order, Init, Fini)                                                    \
    __attribute__((used, section("stavix_units"), aligned(alignof(StavixUnit))))                \
    StavixUnit stavixUnit_##Name = {Order, #Name, Init, Fini}

namespace StavixUnits {
// Both run automatically when the library is loaded and unloaded; each is idempotent, so a
// test can take the library's globals down and up again.
void LoadAll();
void UnloadAll();
bool Loaded();
// The units in the order LoadAll runs them (at most max written); returns the count.
int Ordered(const StavixUnit **units, int max);
}
