/*
 * Holds the registered test classes and child functions in two maps and runs them from a shared
 * main. The registration macros fill the maps during static initialisation, before main picks an
 * entry by its first argument.
 */
#include "TestRegistry.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <vector>

std::map<std::string, TestRegistry::Factory> &TestRegistry::classes()
{
    // Created on first use, because static initialisers in different source files have no fixed
    // order and a registration may come before anything else here.
    static std::map<std::string, Factory> all;
    return all;
}

std::map<std::string, TestRegistry::Child> &TestRegistry::children()
{
    static std::map<std::string, Child> all;
    return all;
}

bool TestRegistry::add(const char *name, Factory factory)
{
    classes()[name] = std::move(factory);
    return true;
}

bool TestRegistry::addChild(const char *name, Child child)
{
    children()[name] = child;
    return true;
}

// usage: <suite> [TestClass [QtTest options...]] | <suite> --child name
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const auto child = TestRegistry::children().find(argv[2]);
        if (child == TestRegistry::children().end()) {
            std::fprintf(stderr, "no test child %s\n", argv[2]);
            return 2;
        }
        return child->second();
    }
    const auto &all = TestRegistry::classes();
    // A first argument with a leading dash is a QtTest option, so it selects no class and goes to
    // each of them below.
    if (argc > 1 && argv[1][0] != '-') {
        auto it = all.find(argv[1]);
        if (it == all.end()) {
            std::fprintf(stderr, "no test class %s\n", argv[1]);
            return 2;
        }
        // The class name is left out: "suite Foo -v2" reaches QtTest as "suite -v2".
        std::vector<char *> args{argv[0]};
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        std::unique_ptr<QObject> test = it->second();
        return QTest::qExec(test.get(), int(args.size()), args.data());
    }
    int failed = 0;
    for (const auto &entry : all) {
        std::unique_ptr<QObject> test = entry.second();
        // Counts classes with failures, not failed checks, so the exit code is 0 only when every
        // class passes.
        failed += QTest::qExec(test.get(), argc, argv) != 0;
    }
    return failed;
}
