// Binds a built libStavix.so the way the main program does: loaded at run time, InitDll at
// once, a forced update check, and UnInitDll from a global object's destructor after main has
// returned. With "dlclose" the library is unloaded before the process ends instead, so a leak
// checker sees whether its unload routine freed what its load routine made.
//
// Usage: StavixLoader <library> stay|dlclose. The stub updater must sit beside this program as
// "Upvane.exe". Exit code 0 when everything behaved.

#include <chrono>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
typedef void (*VoidFn)();
typedef void (*CheckFn)(int);

// Mirrors the program's binding object: built before main, shuts the library down at exit.
struct Binding
{
    VoidFn unInit = nullptr;
    ~Binding()
    {
        if (unInit)
            unInit();
    }
} g_binding;

std::string ownFolder()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    const std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int fail(const std::string &why)
{
    std::fprintf(stderr, "StavixLoader: %s\n", why.c_str());
    return 1;
}
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return fail("usage: StavixLoader <library> stay|dlclose");
    const std::string mode = argv[2];
    const std::string folder = ownFolder();
    const std::string record = folder + "/upvane-record.txt";
    std::remove(record.c_str());
    std::remove((folder + "/Upvane.ini").c_str());
    if (!exists(folder + "/Upvane.exe"))
        return fail("no stub updater beside the loader");

    void *library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(std::string("dlopen: ") + ::dlerror());
    auto init = reinterpret_cast<VoidFn>(::dlsym(library, "InitDll"));
    auto check = reinterpret_cast<CheckFn>(::dlsym(library, "CheckAppUpdateByDll"));
    auto unInit = reinterpret_cast<VoidFn>(::dlsym(library, "UnInitDll"));
    if (!init || !check || !unInit)
        return fail("an export is missing");
    g_binding.unInit = unInit;

    init();
    check(1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string expected = "cwd=" + folder + "\narg=" + folder + "/CvConfig.ini\n";
    if (readAll(record) != expected)
        return fail("the updater was not started as expected; record: \"" + readAll(record) + "\"");
    if (readAll(folder + "/Upvane.ini") != "[System]\r\nProductID=\r\nEmail=\r\n")
        return fail("Upvane.ini holds \"" + readAll(folder + "/Upvane.ini") + "\"");

    // Automatic mode without a configuration: never due, and nothing may break.
    check(0);

    if (mode == "dlclose") {
        unInit();
        g_binding.unInit = nullptr;
        if (::dlclose(library) != 0)
            return fail(std::string("dlclose: ") + ::dlerror());
    }
    std::puts("StavixLoader: ok");
    return 0;
}
