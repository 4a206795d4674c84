/*
 * Checks the run-length table of character classes and the predicates built on it over the whole
 * 16-bit range. One test guards the shape of the table by adding up its runs; the other compares
 * each code unit with the character tests of libxml2.
 */
#include "xml/XMLLookupTables.h"

#include <libxml/chvalid.h>

#include <gtest/gtest.h>

namespace {

TEST(XMLLookupTables, RunsCoverAllButTheLastTwoCodeUnits)
{
    EXPECT_EQ(XMLClassRunCount, 613);
    int total = 0;
    for (int i = 0; i < XMLClassRunCount; ++i)
        total += XMLClassRuns[i].count > 0 ? XMLClassRuns[i].count : 0;
    // There are 65536 code units, and 65536 less the last two is 65534. A run whose count is not
    // positive adds nothing to the sum.
    EXPECT_EQ(total, 65534);
    EXPECT_EQ(XMLCharClass(0xFFFE), 0);
    EXPECT_EQ(XMLCharClass(0xFFFF), 0);
}

// Every code unit against an implementation of the same productions that we did not write.
TEST(XMLLookupTables, ClassesAgreeWithTheXmlProductions)
{
    int mismatches = 0;
    // The counter is wider than 16 bits, since a char16_t would wrap to 0 and never reach the
    // limit. The loop ends after ten mismatches so that a shifted table does not flood the log.
    for (unsigned c = 0; c < 0x10000 && mismatches < 10; ++c) {
        const char16_t u = char16_t(c);
        const bool base = xmlIsBaseChar(c), ideographic = xmlIsIdeographic(c), combining = xmlIsCombining(c);
        const bool digit = xmlIsDigit(c), extender = xmlIsExtender(c);
        const bool letter = base || ideographic;
        const bool nameChar = letter || digit || combining || extender || c == '.' || c == '-' || c == '_' || c == ':';
        const uint8_t cls = XMLCharClass(u);
        // Each class bit is compared by itself, so a failure can come from a wrong bit as well as
        // from a predicate that combines them wrongly.
        const bool ok = ((cls & xccBaseChar) != 0) == base && ((cls & xccIdeographic) != 0) == ideographic &&
                        ((cls & xccCombining) != 0) == combining && ((cls & xccDigit) != 0) == digit &&
                        ((cls & xccExtender) != 0) == extender && IsXmlLetter(u) == letter &&
                        IsXmlNameChar(u) == nameChar && IsXmlChar(u) == bool(xmlIsChar(c)) &&
                        IsXmlNameStart(u) == (letter || c == '_' || c == ':');
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "code unit " << std::hex << c << " has class " << int(cls);
        }
    }
    for (unsigned c = 0; c < 0x10000; ++c)
        EXPECT_EQ(IsXmlWhiteSpace(char16_t(c)), c == 9 || c == 10 || c == 13 || c == 32) << c;
}

} // namespace
