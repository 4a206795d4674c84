// The ini layer against files written by hand, the way people and the updater write them.

#include "TempFolder.h"

#include "Win32Error.h"
#include "Win32Profile.h"
#include "Win32Text.h"

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// An expected "fallback" means that the key must not be found.
struct ReadCase
{
    const char *name;
    const char *file;
    const char *section;
    const char *key;
    const char *expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ProfileRead, FindsTheValue)
{
    const ReadCase &c = GetParam();
    TempFolder tmp;
    TempFolder::write(tmp.file("t.ini"), c.file);
    char buffer[256];
    // The default is a word that no file in the table contains, which tells a missing key from an
    // empty value: "K=" must give "" and a length of 0. The returned count leaves out the
    // terminating null.
    const DWORD n = GetPrivateProfileStringA(c.section, c.key, "fallback", buffer, sizeof(buffer),
                                             tmp.dosPath("t.ini").c_str());
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, std::string(c.expected).size());
}

// Quotes go only as one matching pair: ""x"" becomes "x" with its inner quotes, while "open and
// "x' stay as they are. Blanks are trimmed outside the quotes, so those within " padded " survive.
// Among duplicates the first counts, for sections too: K stands only in the second [S], so the
// search ends in the first one and gives the default. The value starts after the first equals
// sign, so K=a=b gives a=b.
INSTANTIATE_TEST_SUITE_P(
    HandWritten, ProfileRead,
    ::testing::Values(
        ReadCase{"crlf_lines", "[System]\r\nProductID=abc\r\nEmail=x\r\n", "System", "ProductID", "abc"},
        ReadCase{"names_ignore_case_and_spacing", "  [ system ]  \n\t productid  =   spaced  value \t\n",
                 "SYSTEM", "ProductId", "spaced  value"},
        ReadCase{"double_quotes_removed_inner_blanks_kept", "[S]\nK=  \" padded \"  \n", "S", "K", " padded "},
        ReadCase{"single_quotes_removed", "[S]\nK='x'\n", "S", "K", "x"},
        ReadCase{"only_one_pair_removed", "[S]\nK=\"\"x\"\"\n", "S", "K", "\"x\""},
        ReadCase{"unbalanced_quote_kept", "[S]\nK=\"open\n", "S", "K", "\"open"},
        ReadCase{"mixed_quotes_kept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
        ReadCase{"first_duplicate_key_wins", "[S]\nK=first\nK=second\n", "S", "K", "first"},
        ReadCase{"first_duplicate_section_wins", "[S]\nA=1\n[S]\nK=late\n", "S", "K", "fallback"},
        ReadCase{"comment_line_is_no_key", "[S]\n;K=commented\nK=real\n", "S", "K", "real"},
        ReadCase{"key_of_other_section_not_seen", "[A]\nK=a\n[B]\nX=b\n", "B", "K", "fallback"},
        ReadCase{"empty_value_is_not_missing", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"equals_sign_inside_value", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"line_without_equals_ignored", "[S]\nK\nK=v\n", "S", "K", "v"},
        ReadCase{"utf8_mark_before_first_section", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
        ReadCase{"last_line_without_end", "[S]\nK=v", "S", "K", "v"},
        ReadCase{"text_after_bracket_ignored", "[S] ; note\nK=v\n", "S", "K", "v"},
        ReadCase{"missing_section", "[S]\nK=v\n", "T", "K", "fallback"}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(ProfileRead, MissingFileGivesTheDefaultWithoutTrailingBlanks)
{
    TempFolder tmp;
    char buffer[16];
    // The default loses its two trailing blanks before it is copied, so the count is 4 and not 6.
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "dflt  ", buffer, sizeof(buffer),
                                       tmp.dosPath("none.ini").c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    // A read must not create the file it failed to find.
    EXPECT_FALSE(TempFolder::exists(tmp.file("none.ini")));
}

TEST(ProfileRead, CopiesAtMostSizeMinusOneCharacters)
{
    TempFolder tmp;
    // The literal is split before the e because a hex escape takes in as many hex digits as
    // follow, and e is one. C3 BC and C3 9F are the UTF-8 bytes of ü and ß.
    TempFolder::write(tmp.file("t.ini"), "[S]\nK=abcdefgh\nW=Gr\xC3\xBC\xC3\x9F" "e\n");
    const std::string file = tmp.dosPath("t.ini");
    char small[5];
    // Five bytes hold four characters and the null, and the count is of what was copied, not of
    // the eight characters available.
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", small, sizeof(small), file.c_str()), 4u);
    EXPECT_STREQ(small, "abcd");
    // Filled with z so that the check below proves the null was really written. With room for one
    // character, that null is all that fits.
    char one[1] = {'z'};
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", one, 1, file.c_str()), 0u);
    EXPECT_EQ(one[0], '\0');

    // The wide form counts characters, not bytes of the file.
    WCHAR wide[5];
    const std::u16string wfile = AnsiToWideText(file);
    // The value has 5 characters in 7 bytes. Four characters fit beside the null, so the cut falls
    // after the ß; counting bytes would have ended at the ü. The lower-case section and key also
    // show that the wide form ignores case.
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"w", u"", wide, 5, wfile.c_str()), 4u);
    EXPECT_EQ(std::u16string(wide), u"Grü\u00DF");
}

// Here a null value asks for the key to be removed, and a null key for the whole section.
struct WriteCase
{
    const char *name;
    const char *before; // null: no file yet
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust)
{
    const WriteCase &c = GetParam();
    TempFolder tmp;
    if (c.before)
        TempFolder::write(tmp.file("t.ini"), c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, tmp.dosPath("t.ini").c_str()));
    // The whole text is compared, so line ends, blanks and comments on lines that were not meant
    // to change count as well.
    EXPECT_EQ(TempFolder::read(tmp.file("t.ini")), c.after);
}

// The uneven parts are deliberate test material: the indent and blanks around the equals sign show
// what an update keeps, and the blank line before [Other] shows where a new key goes.
const char kUpvane[] = "; written by the updater\r\n"
                       "[System]\r\n"
                       "  ProductID = old \r\n"
                       "Email=x\r\n"
                       "\r\n"
                       "[Other]\r\n"
                       "k=v\r\n";

// An update keeps the indent and the file's spelling of the key but drops the blanks around the
// equals sign: "  ProductID = old " becomes "  ProductID=new", though PRODUCTID was asked for. A
// new key goes after the last filled line of its section, before the blank line. Line ends follow
// the file: "[A]\nk=v" first gets its missing \n and then a section with \n, while a file made
// from nothing gets \r\n.
INSTANTIATE_TEST_SUITE_P(
    HandWritten, ProfileWrite,
    ::testing::Values(
        WriteCase{"update_in_place", kUpvane, "system", "PRODUCTID", "new",
                  "; written by the updater\r\n[System]\r\n  ProductID=new\r\nEmail=x\r\n\r\n[Other]\r\nk=v\r\n"},
        WriteCase{"new_key_after_last_line_of_its_section", kUpvane, "System", "Language", "en",
                  "; written by the updater\r\n[System]\r\n  ProductID = old \r\nEmail=x\r\nLanguage=en\r\n"
                  "\r\n[Other]\r\nk=v\r\n"},
        WriteCase{"new_key_in_last_section", kUpvane, "Other", "n", "1",
                  "; written by the updater\r\n[System]\r\n  ProductID = old \r\nEmail=x\r\n\r\n[Other]\r\n"
                  "k=v\r\nn=1\r\n"},
        WriteCase{"new_section_at_end_keeps_lf_lines", "[A]\nk=v", "System", "Email", "me",
                  "[A]\nk=v\n[System]\nEmail=me\n"},
        WriteCase{"first_duplicate_updated", "[S]\nK=1\nK=2\n", "S", "K", "3", "[S]\nK=3\nK=2\n"},
        WriteCase{"file_made_on_first_write", nullptr, "System", "ProductID", "P", "[System]\r\nProductID=P\r\n"},
        WriteCase{"null_value_removes_key", "[S]\nA=1\nK=2\n;c\n", "S", "K", nullptr, "[S]\nA=1\n;c\n"},
        WriteCase{"null_key_removes_section", "[A]\na=1\n[S]\nK=2\n[B]\nb=3\n", "S", nullptr, nullptr,
                  "[A]\na=1\n[B]\nb=3\n"},
        WriteCase{"utf8_mark_kept", "\xEF\xBB\xBF[S]\nK=1\n", "S", "K", "2", "\xEF\xBB\xBF[S]\nK=2\n"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

TEST(ProfileWrite, FlushWithAllNullTouchesNothing)
{
    TempFolder tmp;
    const std::string missing = tmp.dosPath("flush.ini");
    // All three names null is the call that flushes cached profile data. It reports FALSE and must
    // not leave an empty file behind.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, missing.c_str()));
    EXPECT_FALSE(TempFolder::exists(tmp.file("flush.ini")));
    TempFolder::write(tmp.file("kept.ini"), "[S]\r\nK = 1 \r\n");
    // The result is not checked, only the text. The blanks in "K = 1 " would be lost if the line
    // were written anew.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, AnsiToWideText(tmp.dosPath("kept.ini")).c_str());
    EXPECT_EQ(TempFolder::read(tmp.file("kept.ini")), "[S]\r\nK = 1 \r\n");
}

TEST(ProfileWrite, RefusedWriteFailsAndLeavesNoFile)
{
    TempFolder tmp;
    // A folder that already has the file's name makes the write fail on its own, without relying
    // on access rights.
    tmp.makeFolder("taken.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", tmp.dosPath("taken.ini").c_str()));
    // Read directly after the failed call, since a later call may set another error code.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    // The parent folders do not exist, and the check below requires that the failed write has not
    // made even the first of them.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", tmp.dosPath("no\\such\\t.ini").c_str()));
    EXPECT_FALSE(TempFolder::exists(tmp.file("no")));
}

} // namespace
