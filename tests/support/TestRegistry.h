#ifndef TESTREGISTRY_H
#define TESTREGISTRY_H

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Several QtTest classes share one executable. Each test file registers its class with
// TESSARY_TEST_CLASS(TestName); the shared main runs the class named by its first argument,
// or all of them.
//
// A test that needs a second process (a fresh log, a box with the environment seam on)
// registers what that process does with TESSARY_TEST_CHILD(name, function) and starts
// "<suite> --child name"; the function's result is the child's exit code.
class TestRegistry
{
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;
    using Child = int (*)();
    static std::map<std::string, Factory> &classes();
    static std::map<std::string, Child> &children();
    static bool add(const char *name, Factory factory);
    static bool addChild(const char *name, Child child);
};

#define TESSARY_TEST_CLASS(Class)                                                        \
    static const bool s_registered_##Class = TestRegistry::add(                           \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });

#define TESSARY_TEST_CHILD(Name, Function) \
    static const bool s_child_##Name = TestRegistry::addChild(#Name, &Function);

#endif // TESTREGISTRY_H
