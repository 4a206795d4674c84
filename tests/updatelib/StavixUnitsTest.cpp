// The library's life cycle: load routines once each in unit order, unload routines once each in
// reverse. Two units of this test sit among the library's own to show the interleaving.

#include "StavixUnits.h"
#include "config/SysConfigs.h"
#include "config/UpdateCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> *g_log = nullptr;

void log(const char *what)
{
    if (g_log)
        g_log->push_back(what);
}

// Between SysConfigs (400) and UpdateCheck (500), and before everything.
void LoadLate() { log("load 450"); }
void UnloadLate()
{
    // The configuration made at 400 is still there; the one made at 500 is already gone.
    log(GlobalConfigPtr() && !UpvaneConfigPtr() ? "unload 450 in order" : "unload 450 out of order");
}
void LoadEarly() { log(GlobalConfigPtr() ? "load 1 too late" : "load 1"); }
void UnloadEarly() { log("unload 1"); }
}

STAVIX_UNIT(TestLate, 450, &LoadLate, &UnloadLate);
STAVIX_UNIT(TestEarly, 1, &LoadEarly, &UnloadEarly);

TEST(StavixUnits, LoadInOrderOnceAndUnloadInReverse)
{
    std::vector<std::string> events;
    StavixUnits::UnloadAll();
    g_log = &events;
    StavixUnits::LoadAll();
    StavixUnits::LoadAll();
    EXPECT_TRUE(GlobalConfigPtr() && UpvaneConfigPtr());
    StavixUnits::UnloadAll();
    StavixUnits::UnloadAll();
    EXPECT_FALSE(GlobalConfigPtr() || UpvaneConfigPtr()) << "unloading frees the globals";
    g_log = nullptr;
    StavixUnits::LoadAll();
    EXPECT_EQ(events, (std::vector<std::string>{"load 1", "load 450", "unload 450 in order", "unload 1"}));
}

TEST(StavixUnits, OrderedListsTheLibrarysUnitsByOrder)
{
    const StavixUnit *units[64];
    const int n = StavixUnits::Ordered(units, 64);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back(units[i]->name);
        if (i > 0) {
            EXPECT_LE(units[i - 1]->order, units[i]->order);
        }
    }
    const std::vector<std::string> expected = {"TestEarly", "WideFileUtils", "IniUtils", "SysConfigs",
                                               "TestLate", "UpdateCheck"};
    // Later units (the toolkit) may follow; these come first and in this order.
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(expected.size())), expected);
}
