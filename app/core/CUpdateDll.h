#ifndef CUPDATEDLL_H
#define CUPDATEDLL_H

#include <QString>

// Binds the update library libStavix.so from the program's folder. Only plain integers cross:
// InitDll() right after loading, CheckAppUpdateByDll(0 automatic | 1 forced) on demand, and
// UnInitDll() when this object is destroyed at process exit. The library is never unloaded.
class CUpdateDll
{
public:
    CUpdateDll();
    ~CUpdateDll();

    CUpdateDll(const CUpdateDll &) = delete;
    CUpdateDll &operator=(const CUpdateDll &) = delete;

    // 0 when the library and its three exports are bound, -1 otherwise. InitDll runs as soon
    // as it is found, so a library missing another export has still been initialised, and
    // UnInitDll (when found) still runs at destruction.
    int LoadDll();
    int LoadDll(const QString &libraryPath);

    // Does nothing while the export is not bound.
    void CheckAppUpdateByDll(int mode);

private:
    using VoidFunc = void (*)();
    using CheckFunc = void (*)(int);

    VoidFunc m_pUnInitDll = nullptr;
    CheckFunc m_pCheckAppUpdateByDll = nullptr;
};

#endif // CUPDATEDLL_H
