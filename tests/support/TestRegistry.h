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
class TestRegistry
{
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;
    static std::map<std::string, Factory> &classes();
    static bool add(const char *name, Factory factory);
};

#define TESSARY_TEST_CLASS(Class)                                                        \
    static const bool s_registered_##Class = TestRegistry::add(                           \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });

#endif // TESTREGISTRY_H
