/*
 * Checks the wide-string helpers for paths, files, tokens, the command line, INI values and file
 * versions against exact results. Path and command-line parsing run from tables; input goes in
 * through AnsiToWide and comes back through WideToAnsi for comparison. The program path and the
 * command line are supplied through Win32Hooks(), whose plain function pointers read g_longProgram
 * and g_commandLine. Those hooks and IsWinNT are process-wide, so the tests that set them also
 * reset them; otherwise later tests that need the real program path would get the fake one.
 */
#include "TempFolder.h"

#include "base/FSClasses.h"
#include "base/WideFileUtils.h"
#include "config/IniUtils.h"

#include "Win32TestHooks.h"

#include <gtest/gtest.h>

namespace {

struct PathCase
{
    const char *name;
    // A function pointer, so that one test body serves both path helpers.
    WideString (*helper)(const WideString &);
    const char *input;
    const char *expected;
};

class PathHelpers : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathHelpers, GivesTheDocumentedPath)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(WideToAnsi(c.helper(AnsiToWide(c.input))), c.expected);
}

// A colon ends a path just as a backslash does and is kept: "C:name.txt" gives "C:", and
// "C:\\a:b\\c:d" is cut behind its last colon. An empty input still gets its backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, PathHelpers,
    ::testing::Values(
        PathCase{"drive_gets_backslash", &WideIncludeTrailingBackslash, "C:", "C:\\"},
        PathCase{"backslash_kept", &WideIncludeTrailingBackslash, "C:\\", "C:\\"},
        PathCase{"empty_becomes_backslash", &WideIncludeTrailingBackslash, "", "\\"},
        PathCase{"folder_gets_backslash", &WideIncludeTrailingBackslash, "C:\\Tools", "C:\\Tools\\"},
        PathCase{"drive_relative_name", &WideExtractFilePath, "C:name.txt", "C:"},
        PathCase{"bare_name", &WideExtractFilePath, "name.txt", ""},
        PathCase{"full_path", &WideExtractFilePath, "C:\\Program Files\\App\\app.exe",
                 "C:\\Program Files\\App\\"},
        PathCase{"last_of_both_delimiters", &WideExtractFilePath, "C:\\a:b\\c:d", "C:\\a:b\\c:"}),
    [](const ::testing::TestParamInfo<PathCase> &info) { return std::string(info.param.name); });

TEST(WideLastDelimiter, IgnoresZeroCharacterAndCountsFromOne)
{
    // The length is given because the text holds a zero character and would otherwise end after
    // 'a'. The backslash is the fourth of the five characters, hence 4; 0 is free to mean not
    // found.
    const WideString text(u"a\0b\\c", 5);
    // A zero among the delimiters matches nothing, although the text has one at position 2.
    EXPECT_EQ(WideLastDelimiter(WideString(u"\0", 1), text), 0);
    EXPECT_EQ(WideLastDelimiter(u"\\", text), 4);
    EXPECT_EQ(WideLastDelimiter(u"xyz", text), 0);
}

TEST(WideFileExists, IsTrueForFilesOnly)
{
    TempFolder tmp;
    TempFolder::write(tmp.file("present.txt"), "x");
    tmp.makeFolder("folder");
    EXPECT_TRUE(WideFileExists(AnsiToWide(tmp.dosPath("present.txt"))));
    EXPECT_FALSE(WideFileExists(AnsiToWide(tmp.dosPath("folder"))));
    EXPECT_FALSE(WideFileExists(AnsiToWide(tmp.dosPath("missing.txt"))));
}

// ExtractToken moves pos, which counts from one, behind the delimiter it stopped at: 1, 4, 7, 8
// and then 10, one past the nine characters. Two commas in a row give an empty token.
TEST(ExtractToken, SplitsOnEveryDelimiterIncludingEmptyTokens)
{
    const AnsiString text = "10,20,,30";
    const TCharSet comma = CharSetOf(",");
    int pos = 1;
    std::vector<AnsiString> tokens;
    for (int i = 0; i < 4; ++i)
        tokens.push_back(ExtractToken(text, pos, comma));
    EXPECT_EQ(tokens, (std::vector<AnsiString>{"10", "20", "", "30"}));
    EXPECT_EQ(pos, 10);
    // Past the end: an empty token and the position stays.
    EXPECT_EQ(ExtractToken(text, pos, comma), "");
    EXPECT_EQ(pos, 10);
}

TEST(ExtractToken, TrailingDelimiterEndsTheLastToken)
{
    int pos = 1;
    EXPECT_EQ(ExtractToken("ab;", pos, CharSetOf(";")), "ab");
    EXPECT_EQ(pos, 4);
    // An empty result alone does not tell an empty token from the end of the text; the position
    // does, as it is already past the three characters.
    EXPECT_EQ(ExtractToken("ab;", pos, CharSetOf(";")), "");
}

// The command line is handed in through the hook, as the system would give it.
const char *g_commandLine = "";
// Returns whatever g_commandLine points at when the call comes, so a test can change the line
// without setting the hook again.
const char *HookedCommandLine()
{
    return g_commandLine;
}

struct ParamCase
{
    const char *name;
    const char *commandLine;
    int index;
    const char *expected;
};

class WideParamStrTest : public ::testing::TestWithParam<ParamCase>
{
protected:
    void SetUp() override { Win32Hooks().commandLine = &HookedCommandLine; }
    void TearDown() override { Win32Hooks().commandLine = nullptr; }
};

TEST_P(WideParamStrTest, FindsTheToken)
{
    g_commandLine = GetParam().commandLine;
    EXPECT_EQ(WideToAnsi(WideParamStr(GetParam().index)), GetParam().expected);
}

// Index 1 is the first token after the program name. Quotes are dropped and do not split a token,
// so x"y z"w becomes "xy zw". An empty pair yields no token at all, which moves c up to index 1.
INSTANTIATE_TEST_SUITE_P(
    Table, WideParamStrTest,
    ::testing::Values(
        ParamCase{"quoted_run_keeps_its_space", "prog.exe \"a b\" c", 1, "a b"},
        ParamCase{"after_quoted_run", "prog.exe \"a b\" c", 2, "c"},
        ParamCase{"beyond_last", "prog.exe \"a b\" c", 3, ""},
        ParamCase{"quote_inside_token", "prog.exe x\"y z\"w", 1, "xy zw"},
        ParamCase{"empty_quote_pair_skipped", "prog.exe \"\" c", 1, "c"},
        ParamCase{"tabs_separate", "prog.exe\ta\tb", 2, "b"},
        ParamCase{"unclosed_quote_runs_to_end", "prog.exe \"a b", 1, "a b"}),
    [](const ::testing::TestParamInfo<ParamCase> &info) { return std::string(info.param.name); });

TEST_F(WideParamStrTest, CutsAnOverlongTokenAndSkipsItsRest)
{
    // Owns the text behind g_commandLine, so it must live until the last WideParamStr call.
    const std::string line = "prog.exe " + std::string(5000, 'x') + " next";
    g_commandLine = line.c_str();
    // 4096 of the 5000 characters are kept. The other 904 are skipped and do not become a token of
    // their own, so index 2 is still "next".
    EXPECT_EQ(WideParamStr(1).size(), 4096u);
    EXPECT_EQ(WideToAnsi(WideParamStr(2)), "next");
}

TEST(WideParamStr, IndexZeroIsTheProgramsFullPath)
{
    const std::string self = WideToAnsi(WideParamStr(0));
    ASSERT_FALSE(self.empty());
    // The host path has no drive letter, so the converted one starts with a backslash.
    EXPECT_EQ(self[0], '\\') << "a full path with Windows separators: " << self;
    // Ties the test to the name of its own executable or folder; renaming that target breaks it.
    EXPECT_NE(self.find("tests_updatelib"), std::string::npos) << self;
}

std::string g_longProgram;
const char *LongProgram()
{
    return g_longProgram.c_str();
}

TEST(WideParamStr, LongProgramPathIsNotCut)
{
    // The path is 510 characters long, well past the 260 of MAX_PATH, so a fixed buffer of that
    // size would cut it.
    g_longProgram = "/" + std::string(300, 'a') + "/" + std::string(200, 'b') + "/tessary";
    Win32Hooks().programPath = &LongProgram;
    const std::string path = WideToAnsi(WideParamStr(0));
    Win32Hooks().programPath = nullptr;
    EXPECT_EQ(path, "\\" + std::string(300, 'a') + "\\" + std::string(200, 'b') + "\\tessary");
}

// The library also runs its helpers through the "A" calls; both roads must agree.
TEST(WideFileUtils, AnsiRoadGivesTheSameAnswers)
{
    TempFolder tmp;
    // The literal is split before "e" because that letter is a hex digit and would be drawn into
    // the escape.
    TempFolder::write(tmp.file("c.ini"), "[System]\nProductID=Gr\xC3\xBC\xC3\x9F" "e\n");
    tmp.makeFolder("folder");
    g_commandLine = "prog.exe \"a b\" c";
    Win32Hooks().commandLine = &HookedCommandLine;
    std::vector<std::string> answers[2];
    // The same five questions are asked with IsWinNT on and then off; the wide answers go to index
    // 0, the "A" answers to index 1.
    for (bool nt : {true, false}) {
        IsWinNT = nt;
        std::vector<std::string> &a = answers[nt ? 0 : 1];
        a.push_back(WideFileExists(AnsiToWide(tmp.dosPath("c.ini"))) ? "file" : "no file");
        a.push_back(WideFileExists(AnsiToWide(tmp.dosPath("folder"))) ? "file" : "no file");
        a.push_back(WideToAnsi(WideParamStr(1)));
        a.push_back(WideToAnsi(WideGetModuleFileName(nullptr)));
        // Section and key are in lower case although the file has capitals, so the lookup must
        // ignore case on both roads.
        a.push_back(WideToAnsi(ReadIniString(AnsiToWide(tmp.dosPath("c.ini")), u"system", u"productid", u"")));
    }
    IsWinNT = true;
    Win32Hooks().commandLine = nullptr;
    EXPECT_EQ(answers[0], answers[1]);
    // Equal lists could still be wrong in the same way, so two answers are also compared with
    // fixed values.
    EXPECT_EQ(answers[0][2], "a b");
    EXPECT_EQ(answers[0][4], "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(GetFileVersionNumber, ReadsTheFixedFileInfoOrGivesZero)
{
    TempFolder tmp;
    TempFolder::write(tmp.file("plain.bin"), std::string(200, 'z'));
    // A fixed file-info block at a four-byte boundary, version 1.2.3.4.
    std::string image(64, '\0');
    // The signature comes first; the third and fourth words hold the file version, two 16-bit
    // parts each, and the rest stay zero. 64 bytes in front keep the block on a four-byte
    // boundary.
    const uint32_t block[13] = {0xFEEF04BDu, 0x10000, (1u << 16) | 2u, (3u << 16) | 4u};
    image.append(reinterpret_cast<const char *>(block), sizeof(block));
    TempFolder::write(tmp.file("versioned.exe"), image);

    EXPECT_EQ(GetFileVersionNumber(AnsiToWide(tmp.dosPath("plain.bin"))), 0u);
    EXPECT_EQ(GetFileVersionNumber(AnsiToWide(tmp.dosPath("missing.exe"))), 0u);
    // The four parts are packed from high to low, 16 bits each, giving 0x0001000200030004. The 0
    // in the two checks above therefore means no version or no file.
    EXPECT_EQ(GetFileVersionNumber(AnsiToWide(tmp.dosPath("versioned.exe"))),
              (uint64_t(1) << 48) | (uint64_t(2) << 32) | (uint64_t(3) << 16) | 4u);
}

TEST(AppFolderPaths, AreBuiltFromTheProgramsFolder)
{
    // The folder already ends in a backslash, so the expected paths are formed by plain joining.
    const AnsiString folder = WideToAnsi(WideExtractFilePath(WideParamStr(0)));
    EXPECT_EQ(AppFolderFile("Skin"), folder + "Skin");
    const auto sub = AppFolderSubPath("Skin", "Default");
    EXPECT_EQ(sub.first, folder + "Skin");
    EXPECT_EQ(sub.second, folder + "Skin\\Default");
}

} // namespace
