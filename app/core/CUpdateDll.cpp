/*
 * Resolves a shared library's entry points at run time and keeps two as pointers, which later
 * calls and the destructor use only when set.
 */
#include "CUpdateDll.h"

#include "CLogInfo.h"

#include <QCoreApplication>
#include <QLibrary>

CUpdateDll::CUpdateDll() = default;

CUpdateDll::~CUpdateDll()
{
    // Still null if LoadDll never ran or the library failed to load.
    if (m_pUnInitDll)
        m_pUnInitDll();
}

int CUpdateDll::LoadDll()
{
    return LoadDll(QCoreApplication::applicationDirPath() + QStringLiteral("/libStavix.so"));
}

int CUpdateDll::LoadDll(const QString &libraryPath)
{
    // Destroying the loader leaves the library loaded for the rest of the process.
    QLibrary library(libraryPath);
    if (!library.load()) {
        G_LogInfo.warn(library.errorString());
        return -1;
    }
    const auto initDll = reinterpret_cast<VoidFunc>(library.resolve("InitDll"));
    if (initDll)
        initDll();
    m_pCheckAppUpdateByDll = reinterpret_cast<CheckFunc>(library.resolve("CheckAppUpdateByDll"));
    m_pUnInitDll = reinterpret_cast<VoidFunc>(library.resolve("UnInitDll"));
    // A -1 here leaves found pointers set: with only UnInitDll missing, CheckAppUpdateByDll still
    // calls the library.
    return initDll && m_pCheckAppUpdateByDll && m_pUnInitDll ? 0 : -1;
}

void CUpdateDll::CheckAppUpdateByDll(int mode)
{
    if (m_pCheckAppUpdateByDll)
        m_pCheckAppUpdateByDll(mode);
}
