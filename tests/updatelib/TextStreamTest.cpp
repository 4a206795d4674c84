/*
 * Runs TKyTextStream, TKyStreamWrapper and the Win32 code page functions, mostly over in-memory
 * streams, and compares exact bytes, code pages, flags, positions and error texts. A typical case
 * fills an inner stream from Bytes(), puts a text stream on it, and then looks either at the
 * UTF-16 units that come out or at the bytes left in the inner stream. The CodingCases() table
 * feeds both the encoding and the decoding test, so a row pins its code page in both directions.
 * KeyboardLayoutHook and LC_ALL are process-wide, so the tests that change them put them back
 * before they end.
 */
#include "TempFolder.h"

#include "base/TWideFileStream.h"
#include "xml/EKyTextStream.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TKyTextStream.h"

#include "Win32CodePage.h"
#include "Win32Error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Takes ints so that values above 0x7F can stand in the braces without a cast, and appends one by
// one so that zero bytes stay in the string; a C string literal would end at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// Gives bytes as upper-case pairs with spaces between, so {0xC3, 0xA9} becomes "C3 A9" and a
// failed comparison stays readable when the bytes are not printable.
std::string Hex(const std::string &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a signed char such as 0xC3 would be negative, and the
    // shifted value would index before the start of digits.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads the whole text in requests of `chars` characters.
std::u16string ReadAll(TKyTextStream &text, int chars)
{
    std::u16string all;
    // One element more than the request is kept at 0xFFFF as a guard; if it changes, Read went
    // beyond the count it was given.
    std::vector<char16_t> buffer(size_t(chars) + 1, u'\xFFFF');
    for (;;) {
        // Read counts bytes, not characters, so a request for 3 characters asks for 6 bytes. A
        // short answer is fine and the loop asks again; only 0 ends the text.
        const int32_t got = text.Read(buffer.data(), chars * 2);
        EXPECT_EQ(got % 2, 0);
        EXPECT_LE(got, chars * 2);
        EXPECT_EQ(buffer[size_t(chars)], u'\xFFFF') << "wrote past the buffer";
        all.append(buffer.data(), size_t(got / 2));
        if (got == 0)
            return all;
    }
}

// Answers reads with at most `chunk` bytes and records every seek it is asked for.
class ChunkedStream : public TKyMemoryStream
{
public:
    // The default chunk of 1 << 30 is far above the test data, so tests that care only about seeks
    // get unsplit reads.
    explicit ChunkedStream(std::string bytes, int chunk = 1 << 30) : TKyMemoryStream(std::move(bytes)), m_chunk(chunk) {}
    int32_t Read(void *buffer, int32_t count) override { return TKyMemoryStream::Read(buffer, std::min(count, m_chunk)); }
    using TKyMemoryStream::Seek;
    // Overriding one Seek overload hides the inherited ones, which is why the using declaration
    // has to stay for callers of the 32-bit form.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // An entry is "origin:offset", written before the base class acts. A position query, zero
        // bytes from the current position, shows up as "1:0".
        seeks.push_back(std::to_string(int(origin)) + ":" + std::to_string(offset));
        return TKyMemoryStream::Seek(offset, origin);
    }
    std::vector<std::string> seeks;

private:
    int m_chunk;
};

struct MarkCase
{
    const char *name;
    std::string bytes;
    // Passed to the constructor and kept only when the stream has no mark: 1252 gives way to UTF-8
    // after EF BB BF, while 1251 stays for plain "abc".
    uint16_t givenCodePage;
    uint16_t codePage;
    uint8_t flags;
    // Where the inner stream must stand after construction: just behind the mark, or back at 0
    // when there is none, so that bytes looked at during detection are not lost to the first read.
    int64_t position;
};

TEST(TKyTextStream, DetectsByteOrderMarksWhenReading)
{
    // The 32-bit mark FF FE 00 00 starts with the UTF-16 mark FF FE, so detection has to look at
    // four bytes before it settles for two. Only a complete mark counts: EF BB alone leaves code
    // page 1252 and position 0. Without a mark, a given UTF-8 code page still sets tsfUnicode.
    const MarkCase cases[] = {
        {"utf-8 mark", Bytes({0xEF, 0xBB, 0xBF, 0x41}), 1252, cpUtf8, tsfUnicode, 3},
        {"utf-8 mark alone", Bytes({0xEF, 0xBB, 0xBF}), 1252, cpUtf8, tsfUnicode, 3},
        {"two bytes of the utf-8 mark are no mark", Bytes({0xEF, 0xBB}), 1252, 1252, 0, 0},
        {"utf-16 little-endian", Bytes({0xFF, 0xFE, 0x41, 0x00}), 1252, cpUtf16, tsfUnicode, 2},
        {"utf-16 reversed", Bytes({0xFE, 0xFF, 0x00, 0x41}), 1252, cpUtf16, tsfUnicode | tsfReversed, 2},
        {"32-bit little-endian", Bytes({0xFF, 0xFE, 0x00, 0x00, 0x41, 0, 0, 0}), 1252, cpUtf32, tsfUnicode, 4},
        {"32-bit reversed", Bytes({0xFE, 0xFF, 0x00, 0x00}), 1252, cpUtf32, tsfUnicode | tsfReversed, 4},
        {"no mark, ANSI code page given", "abc", 1251, 1251, 0, 0},
        {"no mark, UTF-8 given", "abc", cpUtf8, cpUtf8, tsfUnicode, 0},
        {"empty stream", "", cpUtf8, cpUtf8, tsfUnicode, 0},
    };
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKyMemoryStream inner(c.bytes);
        TKyTextStream text(&inner, tsmRead, 0, c.givenCodePage);
        EXPECT_EQ(text.CodePage(), c.codePage);
        EXPECT_EQ(text.Flags(), c.flags);
        EXPECT_EQ(inner.GetPosition(), c.position);
    }
}

// The mark itself must not be delivered as a character: the first two-byte read gives 'A', not
// U+FEFF.
TEST(TKyTextStream, ReadsTheCharacterAfterAUtf8Mark)
{
    TKyMemoryStream inner(Bytes({0xEF, 0xBB, 0xBF, 0x41}));
    TKyTextStream text(&inner, tsmRead, 0, 1252);
    char16_t c = 0;
    ASSERT_EQ(text.Read(&c, 2), 2);
    EXPECT_EQ(c, u'A');
}

struct WriteMarkCase
{
    const char *name;
    uint16_t codePage;
    uint8_t flags;
    // What the constructor alone must leave in the stream, before any text is written.
    std::string prefix;
};

TEST(TKyTextStream, TruncatesAndWritesTheMarkOfItsCodePage)
{
    // UTF-8 gets its mark only with tsfWriteUtf8Mark, while UTF-16 and 32-bit text get theirs with
    // flags 0. Code page 0 together with tsfUnicode is taken as UTF-16.
    const WriteMarkCase cases[] = {
        {"utf-8 with the mark flag", cpUtf8, tsfWriteUtf8Mark, Bytes({0xEF, 0xBB, 0xBF})},
        {"utf-8 without it", cpUtf8, 0, ""},
        {"utf-16", cpUtf16, 0, Bytes({0xFF, 0xFE})},
        {"unicode flag alone means utf-16", 0, tsfUnicode, Bytes({0xFF, 0xFE})},
        {"32-bit", cpUtf32, 0, Bytes({0xFF, 0xFE, 0, 0})},
        {"ANSI: no mark", 1252, 0, ""},
    };
    for (const WriteMarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKyMemoryStream inner("old contents that must go");
        // Starts in the middle on purpose: cutting only from the current position would leave "old
        // c" in front of the mark.
        inner.Seek(int64_t(5), TSeekOrigin::soBeginning);
        TKyTextStream text(&inner, tsmWrite, c.flags, c.codePage);
        EXPECT_EQ(inner.Bytes(), c.prefix);
        EXPECT_TRUE(text.WriteText(u"A"));
        EXPECT_EQ(inner.Bytes().substr(0, c.prefix.size()), c.prefix);
    }
}

TEST(TKyTextStream, TruncatesAnExistingFile)
{
    TempFolder temp;
    // The old contents are longer than the four new bytes, so a tail left behind by a missing
    // truncation would show.
    TempFolder::write(temp.file("t.xml"), "old contents, longer than the new ones");
    {
        // The inner scope destroys text and then file before the result is read back. The order of
        // declaration matters, because text works on file and must go first.
        TWideFileStream file(AnsiToWide(temp.dosPath("t.xml")), fmOpenReadWrite);
        TKyTextStream text(&file, tsmWrite, tsfWriteUtf8Mark, cpUtf8);
        ASSERT_TRUE(text.WriteText(u"A"));
    }
    // The literal is split because a hex escape takes every hex digit that follows, and "\xBFA"
    // would be read as one number.
    EXPECT_EQ(TempFolder::read(temp.file("t.xml")), "\xEF\xBB\xBF" "A");
}

// An empty stream gets its mark from the constructor; a filled one must not get a second FF FE
// between 'a' and 'b'.
TEST(TKyTextStream, AppendWritesAMarkOnlyIntoAnEmptyStream)
{
    TKyMemoryStream empty;
    TKyTextStream first(&empty, tsmAppend, 0, cpUtf16);
    EXPECT_EQ(empty.Bytes(), Bytes({0xFF, 0xFE}));

    TKyMemoryStream filled(Bytes({0xFF, 0xFE, 'a', 0}));
    filled.Seek(int64_t(0), TSeekOrigin::soEnd);
    TKyTextStream second(&filled, tsmAppend, 0, cpUtf16);
    ASSERT_TRUE(second.WriteText(u"b"));
    EXPECT_EQ(filled.Bytes(), Bytes({0xFF, 0xFE, 'a', 0, 'b', 0}));
}

// No seek is made by the test, yet the new text must land behind 'x'. U+00E9 also shows which code
// page won: UTF-8 writes C3 A9, where the given 1252 would write E9.
TEST(TKyTextStream, ReadWriteDetectsTheMarkAndMovesToTheEnd)
{
    TKyMemoryStream utf8(Bytes({0xEF, 0xBB, 0xBF, 'x'}));
    TKyTextStream text(&utf8, tsmReadWrite, 0, 1252);
    EXPECT_EQ(text.CodePage(), cpUtf8);
    ASSERT_TRUE(text.WriteText(u"\u00E9"));
    EXPECT_EQ(utf8.Bytes(), Bytes({0xEF, 0xBB, 0xBF, 'x', 0xC3, 0xA9}));

    // An empty 32-bit stream gets its own mark, so that reading it back finds 32-bit text.
    TKyMemoryStream empty;
    {
        TKyTextStream wide(&empty, tsmReadWrite, 0, cpUtf32);
        ASSERT_TRUE(wide.WriteText(u"A"));
    }
    EXPECT_EQ(empty.Bytes(), Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}));
    empty.Seek(int64_t(0), TSeekOrigin::soBeginning);
    // 1252 is given so that cpUtf32 can come only from the mark, which the rewind above puts back
    // in front of the reader.
    TKyTextStream reader(&empty, tsmRead, 0, 1252);
    EXPECT_EQ(reader.CodePage(), cpUtf32);
    EXPECT_EQ(ReadAll(reader, 4), u"A");
}

struct CodingCase
{
    const char *name;
    uint16_t codePage;
    std::u16string text;
    std::string bytes; // without a mark
};

// Built once on first use and shared by reference, so encoding and decoding are held to the same
// rows.
const std::vector<CodingCase> &CodingCases()
{
    // U+1F600 is the UTF-16 pair D83D DE00, and each half is coded as its own three-byte sequence,
    // ED A0 BD and ED B8 80, not as one four-byte character. A zero character becomes E0 80 80 and
    // is built by count, since a literal would come out empty. In iso-2022-jp, 1B 24 42 switches
    // to double bytes and 1B 28 42 switches back, so the bytes between them mean nothing without
    // the state.
    static const std::vector<CodingCase> cases = {
        {"utf-8 one, two and three bytes", cpUtf8, u"A\u00E9\u20AC", Bytes({'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC})},
        {"utf-8 surrogates one by one", cpUtf8, u"\U0001F600", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        {"utf-8 zero character", cpUtf8, std::u16string(1, u'\0'), Bytes({0xE0, 0x80, 0x80})},
        {"utf-16", cpUtf16, u"A\U0001F600", Bytes({'A', 0, 0x3D, 0xD8, 0x00, 0xDE})},
        {"32-bit keeps each unit", cpUtf32, u"A\u20AC", Bytes({'A', 0, 0, 0, 0xAC, 0x20, 0, 0})},
        {"windows-1251", 1251, u"\u041F\u0440\u0438", Bytes({0xCF, 0xF0, 0xE8})},
        {"windows-1252", 1252, u"caf\u00E9 \u20AC", Bytes({'c', 'a', 'f', 0xE9, ' ', 0x80})},
        {"shift-jis double bytes", 932, u"a\u65E5\u672Cb", Bytes({'a', 0x93, 0xFA, 0x96, 0x7B, 'b'})},
        {"iso-2022-jp keeps its shift state", 50220, u"a\u65E5\u672Cb",
         Bytes({'a', 0x1B, '$', 'B', 0x46, 0x7C, 0x4B, 0x5C, 0x1B, '(', 'B', 'b'})},
    };
    return cases;
}

TEST(TKyTextStream, EncodesEveryCodePageItWrites)
{
    for (const CodingCase &c : CodingCases()) {
        SCOPED_TRACE(c.name);
        TKyMemoryStream inner;
        TKyTextStream text(&inner, tsmWrite, 0, c.codePage);
        // Taken right after construction, so that a mark such as FF FE can be cut off before
        // comparing with bytes that have none.
        const std::string mark = inner.Bytes();
        ASSERT_TRUE(text.WriteText(c.text));
        EXPECT_EQ(Hex(inner.Bytes().substr(mark.size())), Hex(c.bytes));
    }
}

TEST(TKyTextStream, DecodesWhateverTheSizeOfTheRequestsAndOfTheInnerReads)
{
    for (const CodingCase &c : CodingCases()) {
        for (int chars = 1; chars <= 4; ++chars) {
            // Inner reads of 1 split every multi-byte character: 93 arrives without FA in
            // shift-jis, and an escape sequence comes in three pieces. The stream must carry the
            // unfinished bytes and the shift state over to the next read. 1 << 20 is more than any
            // row holds and gives the unsplit case.
            for (int chunk : {1, 2, 3, 1 << 20}) {
                SCOPED_TRACE(std::string(c.name) + ", requests of " + std::to_string(chars) + ", inner reads of " +
                             std::to_string(chunk));
                ChunkedStream inner(c.bytes, chunk);
                TKyTextStream text(&inner, tsmRead, 0, c.codePage);
                EXPECT_EQ(ReadAll(text, chars), c.text);
            }
        }
    }
}

// E2 82 are the first two of the three bytes of U+20AC. At the end of the stream they vanish
// without an error or a replacement character.
TEST(TKyTextStream, DropsAnUnfinishedUtf8SequenceAtTheEnd)
{
    TKyMemoryStream inner(Bytes({'a', 0xE2, 0x82}));
    TKyTextStream text(&inner, tsmRead, 0, cpUtf8);
    EXPECT_EQ(ReadAll(text, 8), u"a");
}

TEST(TKyTextStream, DeliversReversedUtf16Unswapped)
{
    TKyMemoryStream inner(Bytes({0xFE, 0xFF, 0x00, 0x41}));
    TKyTextStream text(&inner, tsmRead, 0, 1252);
    // The bytes 00 41 come out as the unit 0x4100, not 0x0041. Swapping is left to the caller, who
    // can recognise such text by tsfReversed in Flags().
    EXPECT_EQ(ReadAll(text, 2), std::u16string(1, char16_t(0x4100)));
}

TEST(TKyTextStream, UnmappableCharactersBecomeQuestionMarks)
{
    TKyMemoryStream inner;
    TKyTextStream text(&inner, tsmWrite, 0, 1252);
    ASSERT_TRUE(text.WriteText(u"a\u041Fb\U0001F600c"));
    // A surrogate pair counts as one character here: U+1F600 gives a single question mark, not
    // two.
    EXPECT_EQ(inner.Bytes(), "a?b?c");
}

struct FailureCase
{
    const char *name;
    // Each row builds its own streams inside the function, because some of the errors are raised
    // by the constructor and must fall within the try block.
    std::function<void()> run;
    std::string message;
    int helpContext;
};

TEST(TKyTextStream, RaisesItsErrors)
{
    const FailureCase cases[] = {
        {"odd count read in an ANSI code page",
         [] {
             TKyMemoryStream inner("abcd");
             TKyTextStream text(&inner, tsmRead, 0, 1252);
             char16_t buffer[4];
             // 3 bytes are one and a half UTF-16 units. The count is refused although the buffer
             // has room for 8 bytes.
             text.Read(buffer, 3);
         },
         "TKyTextStream:Cannot convert odd number of bytes: 3", hcKyOddByteCount},
        {"odd count written in an ANSI code page",
         [] {
             TKyMemoryStream inner;
             TKyTextStream text(&inner, tsmWrite, 0, 1252);
             text.Write(u"ab", 3);
         },
         "TKyTextStream:Cannot convert odd number of bytes: 3", hcKyOddByteCount},
        {"writing reversed unicode",
         [] {
             TKyMemoryStream inner;
             TKyTextStream text(&inner, tsmWrite, tsfUnicode | tsfReversed, cpUtf16);
         },
         "TKyTextStream:Cannot write to reversed Unicode stream.", hcKyWriteReversed},
        {"appending to reversed unicode",
         [] {
             TKyMemoryStream inner(Bytes({0xFE, 0xFF, 0, 'a'}));
             // No flag is passed here; the reversed order is found from the mark FE FF, and
             // construction fails because tsmReadWrite would go on to append.
             TKyTextStream text(&inner, tsmReadWrite, 0, 1252);
         },
         "TKyTextStream:Cannot append reversed Unicode stream.", hcKyAppendReversed},
        {"a code page the system does not know",
         [] {
             TKyMemoryStream inner;
             TKyTextStream text(&inner, tsmWrite, 0, 4242);
             // The message names Write, and its code 87 is the system's ERROR_INVALID_PARAMETER
             // for the unknown code page.
             text.WriteText(u"a");
         },
         "TKyTextStream.Write failed. System Error.  Code: 87.\r\nThe parameter is incorrect.", hcKyOsError},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            // Reached only when the row raised nothing. It records the failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "no error raised";
        } catch (const EKyTextStream &e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.HelpContext(), c.helpContext);
        }
    }
}

// Zero bytes written is success here, not failure. 1252 has no mark, so the size of 0 also shows
// that nothing else was put into the stream.
TEST(TKyTextStream, WriteTextOfNothingSucceedsWithoutWriting)
{
    TKyMemoryStream inner;
    TKyTextStream text(&inner, tsmWrite, 0, 1252);
    EXPECT_TRUE(text.WriteText(u""));
    EXPECT_EQ(inner.GetSize(), 0);
}

// The hook is a plain function pointer and can carry no data, so the test passes the layout
// through this variable.
HKL s_layout = 0;
HKL HookedLayout() { return s_layout; }

TEST(TKyTextStream, CodePageZeroFollowsTheKeyboardLanguage)
{
    struct Case
    {
        const char *name;
        // The low word is the language: 0x0419 is Russian and leads to 1251. 0x00FF matches no
        // locale entry and ends at 1252.
        HKL layout;
        uint16_t codePage;
    } cases[] = {
        {"Russian", 0x04190419, 1251},
        {"Japanese", 0x04110411, 932},
        {"German", 0x04070407, 1252},
        {"a language the locale table lacks falls back", 0x00FF00FF, 1252},
    };
    KeyboardLayoutHook = &HookedLayout;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s_layout = c.layout;
        TKyMemoryStream inner;
        TKyTextStream text(&inner, tsmRead, 0, 0);
        EXPECT_EQ(text.CodePage(), c.codePage);
    }
    // Must be reached, or later tests would see the last fake layout; the loop therefore uses
    // EXPECT, which goes on after a failure.
    KeyboardLayoutHook = nullptr;
}

TEST(Win32CodePage, KeyboardLanguageComesFromTheLocaleName)
{
    const char *saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate what getenv returned. The pointer is later
    // used only to tell an unset variable, which is unset again, from one that was set but empty.
    const std::string previous = saved ? saved : "";
    ::setenv("LC_ALL", "uk_UA.UTF-8", 1);
    EXPECT_EQ(GetKeyboardLayout(0) & 0xFFFF, 0x0422u);
    if (saved)
        ::setenv("LC_ALL", previous.c_str(), 1);
    else
        ::unsetenv("LC_ALL");

    // The territory counts as well as the language, as zh_TW shows, and the encoding suffix may be
    // missing. "C" and an empty name both give US English, 0x0409.
    EXPECT_EQ(LanguageOfLocaleName("ru_RU.UTF-8"), 0x0419);
    EXPECT_EQ(LanguageOfLocaleName("zh_TW.UTF-8"), 0x0404);
    EXPECT_EQ(LanguageOfLocaleName("C.UTF-8"), 0x0409);
    EXPECT_EQ(LanguageOfLocaleName(""), 0x0409);
    EXPECT_EQ(LanguageOfLocaleName("ca_ES"), 0x0403);
}

TEST(Win32CodePage, ConversionsFollowTheSystemsFailureRules)
{
    // Seven 'z' and the closing zero fill the buffer, so any byte written by the failing call
    // below would show.
    char narrow[8] = "zzzzzzz";
    // Too small: nothing written, and the call says so.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u041F\u0440\u0438", 3, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(narrow), "zzzzzzz");
    // A size of 0 asks how many bytes are needed and writes nothing: three for the Cyrillic text,
    // two for one double-byte character in 932.
    EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u041F\u0440\u0438", 3, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5", 1, nullptr, 0, nullptr, nullptr), 2);

    BOOL usedDefault = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"x\u041F", 2, narrow, 8, nullptr, &usedDefault), 2);
    // Only two characters are compared because the call adds no terminator and the old 'z' bytes
    // still follow.
    EXPECT_EQ(std::string(narrow, 2), "x?");
    EXPECT_TRUE(usedDefault);

    WCHAR wide[4] = {};
    EXPECT_EQ(MultiByteToWideChar(1, 0, "a", 1, wide, 4), 1);
    EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", 1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xCF\xF0\xE8", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Counts the bytes at the end that start an unfinished character: 0x93 is a lead byte in 932
    // and waits for its second byte, so the answer is 1; with FA behind it nothing is left over.
    EXPECT_EQ(MultiByteTailLength(932, "a\x93", 2), 1);
    EXPECT_EQ(MultiByteTailLength(932, "a\x93\xFA", 3), 0);
}

TEST(TKyStreamWrapper, AnswersPositionAndSizeWithoutMovingTheInnerStream)
{
    ChunkedStream inner("0123456789");
    inner.Seek(int64_t(4), TSeekOrigin::soBeginning);
    // Drops the entry made by the setup seek above, so that the list holds only what the wrapper
    // asks for.
    inner.seeks.clear();
    TKyStreamWrapper wrapper(&inner);

    EXPECT_EQ(wrapper.Seek(0, soFromCurrent), 4);
    EXPECT_EQ(wrapper.Seek(0, soFromEnd), 10);
    // The seek to the end was only recorded. Returning to 4, where the inner stream still stands,
    // leaves nothing to carry out.
    EXPECT_EQ(wrapper.Seek(4, soFromBeginning), 4);
    EXPECT_FALSE(wrapper.PendingSeek());
    // Only the inner stream's own position was asked; nothing moved.
    EXPECT_EQ(inner.seeks, (std::vector<std::string>{"1:0"}));

    char c = 0;
    ASSERT_EQ(wrapper.Read(&c, 1), 1);
    EXPECT_EQ(c, '4');
}

TEST(TKyStreamWrapper, CarriesOutARecordedSeekBeforeTheNextReadOrWrite)
{
    ChunkedStream inner("0123456789");
    TKyStreamWrapper wrapper(&inner);
    ASSERT_EQ(wrapper.Seek(0, soFromCurrent), 0);
    ASSERT_EQ(wrapper.Seek(-2, soFromEnd), 8);
    EXPECT_TRUE(wrapper.PendingSeek());
    char c = 0;
    // The read first carries out the seek to 8, then takes '8' and leaves the position at 9.
    ASSERT_EQ(wrapper.Read(&c, 1), 1);
    EXPECT_EQ(c, '8');
    EXPECT_FALSE(wrapper.PendingSeek());

    // Any other seek while one is recorded starts from where the recorded one leads.
    ASSERT_EQ(wrapper.Seek(0, soFromCurrent), 9);
    ASSERT_EQ(wrapper.Seek(0, soFromEnd), 10);
    // Counts from the recorded end, 10 - 3 = 7, not from the inner position 9, which would give 6.
    // The write then replaces '7' and the size stays 10.
    EXPECT_EQ(wrapper.Seek(-3, soFromCurrent), 7);
    EXPECT_EQ(wrapper.Write("x", 1), 1);
    EXPECT_EQ(inner.Bytes(), "0123456x89");
    EXPECT_EQ(wrapper.GetSize(), 10);
}

} // namespace
