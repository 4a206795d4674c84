#include "TestRegistry.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <vector>

std::map<std::string, TestRegistry::Factory> &TestRegistry::classes()
{
    static std::map<std::string, Factory> all;
    return all;
}

bool TestRegistry::add(const char *name, Factory factory)
{
    classes()[name] = std::move(factory);
    return true;
}

// usage: <suite> [TestClass [QtTest options...]]
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const auto &all = TestRegistry::classes();
    if (argc > 1 && argv[1][0] != '-') {
        auto it = all.find(argv[1]);
        if (it == all.end()) {
            std::fprintf(stderr, "no test class %s\n", argv[1]);
            return 2;
        }
        std::vector<char *> args{argv[0]};
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        std::unique_ptr<QObject> test = it->second();
        return QTest::qExec(test.get(), int(args.size()), args.data());
    }
    int failed = 0;
    for (const auto &entry : all) {
        std::unique_ptr<QObject> test = entry.second();
        failed += QTest::qExec(test.get(), argc, argv) != 0;
    }
    return failed;
}
