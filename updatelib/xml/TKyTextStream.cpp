/*
 * Converts between UTF-16 text in memory and the bytes of the inner stream. The constructor
 * settles a code page, allocates the scratch buffer and runs SetupStream, which detects or writes
 * a byte-order mark and may replace the code page. Read and Write carry out a recorded seek, then
 * choose a conversion by the tsfUnicode flag first and m_codePage second, so these two must agree.
 * Conversions borrow the scratch buffer through Scratch, and ReadAnsi keeps m_shiftState from one
 * call to the next.
 */
#include "xml/TKyTextStream.h"

#include "xml/EKyTextStream.h"

#include "Win32CodePage.h"
#include "Win32Error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
const uint8_t kMarkUtf32[] = {0xFF, 0xFE, 0x00, 0x00};
const uint8_t kMarkUtf32Reversed[] = {0xFE, 0xFF, 0x00, 0x00};
const uint8_t kMarkUtf16[] = {0xFF, 0xFE};
const uint8_t kMarkUtf16Reversed[] = {0xFE, 0xFF};
const uint8_t kMarkUtf8[] = {0xEF, 0xBB, 0xBF};

constexpr DWORD kWriteFlags = 0x270;
constexpr DWORD kLocaleDefaultAnsiCodePage = 4100;

// Reads until count bytes came or the stream has no more: a stream that hands over less than
// asked would otherwise split a character.
int32_t ReadFully(TStream &stream, void *buffer, int32_t count)
{
    // A result below count means that the stream ended or failed. Asked for 8 bytes, a stream that
    // gives 5 and then 3 still yields 8.
    int32_t got = 0;
    while (got < count) {
        const int32_t n = stream.Read(static_cast<char *>(buffer) + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

// Releases a scratch buffer however the conversion ends.
class Scratch
{
public:
    Scratch(TKyTextStream &stream, int32_t size) : m_stream(stream), m_buffer(stream.AcquireScratch(size)) {}
    ~Scratch() { m_stream.ReleaseScratch(m_buffer); }
    // A copy would release the same buffer a second time.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    char *get() const { return m_buffer; }

private:
    TKyTextStream &m_stream;
    char *m_buffer;
};
}

TKyTextStream::TKyTextStream(TStream *inner, TKyTextStreamMode mode, uint8_t flags, uint16_t codePage)
    : TKyStreamWrapper(inner), m_mode(mode), m_flags(flags)
{
    // The Unicode flag outranks a code page that is not Unicode: tsfUnicode with page 1252 or 0
    // gives UTF-16.
    if ((flags & tsfUnicode) && codePage != cpUtf8 && codePage != cpUtf32)
        codePage = cpUtf16;
    ChangeCodePage(codePage);
    m_scratch = new char[kScratchSize];
    // The destructor does not run when a constructor throws, so the buffer is freed here.
    // SetupStream is virtual, but during construction this class's version runs, not an override
    // in a derived class.
    try {
        SetupStream();
    } catch (...) {
        delete[] m_scratch;
        throw;
    }
}

TKyTextStream::~TKyTextStream()
{
    delete[] m_scratch;
}

bool TKyTextStream::IsUnicodeCodePage(uint16_t codePage)
{
    return codePage == cpUtf16 || codePage == cpUtf32 || codePage == cpUtf8;
}

// Sizes up to kScratchSize share the one member buffer, so two small requests must not be held at
// the same time: the second would overwrite the first. Larger ones get their own allocation.
char *TKyTextStream::AcquireScratch(int32_t size)
{
    if (size <= kScratchSize)
        return m_scratch;
    return new char[size_t(size)];
}

void TKyTextStream::ReleaseScratch(char *&buffer)
{
    // Only a buffer allocated for a large request is deleted; the shared one lives until the
    // destructor. The buffer must therefore go back to the stream it came from.
    if (buffer != m_scratch)
        delete[] buffer;
    buffer = nullptr;
}

AnsiString TKyTextStream::StreamTitle(const AnsiString &operation) const
{
    return operation.empty() ? AnsiString("TKyTextStream") : "TKyTextStream." + operation;
}

void TKyTextStream::CheckOs(bool condition, const AnsiString &operation)
{
    if (condition)
        return;
    // The error code is fetched before any text is built, since later calls could overwrite it.
    // For the same reason CheckOs has to follow the OS call directly.
    m_osError = GetLastError();
    const AnsiString title = StreamTitle(operation);
    if (m_osError != 0)
        throw EKyTextStream(StrFormat("%s failed. System Error.  Code: %d.\r\n%s", title.c_str(), int(m_osError),
                                      SysErrorMessage(m_osError).c_str()),
                            hcKyOsError);
    throw EKyTextStream(StrFormat("%s failed. A call to an OS function failed", title.c_str()), hcKyOsFailure);
}

uint16_t TKyTextStream::AnsiCodePageOfLanguage(uint16_t language, uint16_t fallback)
{
    char text[256];
    if (GetLanguageLocaleInfoA(language, kLocaleDefaultAnsiCodePage, text, int(sizeof text)) == 0)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number that fits 16 bits: "1252" gives 1252, while "1252x", an
    // empty text or 70000 gives the fallback.
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return fallback;
    return uint16_t(value);
}

void TKyTextStream::ChangeCodePage(uint16_t codePage)
{
    // The low word of the keyboard layout handle is its language identifier; that language's ANSI
    // page stands in for page 0, or 1252 if it can't be found.
    if (codePage == 0 && !IsUnicode())
        codePage = AnsiCodePageOfLanguage(uint16_t(GetKeyboardLayout(0) & 0xFFFF), 1252);
    // A shift sequence belongs to the page it was read in and would be put before text of the new
    // one.
    m_shiftState.clear();
    if (IsUnicodeCodePage(codePage)) {
        m_codePage = codePage;
        m_flags |= tsfUnicode;
        return;
    }
    m_codePage = codePage;
    // Page 0 on a Unicode stream keeps the flag; Read and Write then pass UTF-16 through, as
    // neither the UTF-8 nor the UTF-32 branch matches.
    if (codePage != 0)
        m_flags &= uint8_t(~tsfUnicode);
}

// On success the inner stream stands just behind the mark, ready for the first character. On
// failure its position is not restored, so the caller has to seek.
bool TKyTextStream::DetectMark4()
{
    if (m_inner->GetSize() < 4)
        return false;
    uint8_t mark[4];
    m_inner->Seek(int64_t(0), TSeekOrigin::soBeginning);
    if (m_inner->Read(mark, 4) != 4)
        return false;
    // The mark overrides both the flag and the code page chosen by the constructor.
    if (std::memcmp(mark, kMarkUtf32, 4) == 0) {
        m_flags |= tsfUnicode;
        m_codePage = cpUtf32;
        return true;
    }
    if (std::memcmp(mark, kMarkUtf32Reversed, 4) == 0) {
        m_flags |= tsfUnicode | tsfReversed;
        m_codePage = cpUtf32;
        return true;
    }
    return false;
}

bool TKyTextStream::DetectMark2Or3()
{
    const int64_t size = m_inner->GetSize();
    if (size < 2)
        return false;
    // Two bytes are read at first and the third only if they begin a UTF-8 mark. After a UTF-16
    // mark the stream thus stands at the first character instead of in the middle of it.
    uint8_t mark[3];
    m_inner->Seek(int64_t(0), TSeekOrigin::soBeginning);
    if (m_inner->Read(mark, 2) != 2)
        return false;
    if (std::memcmp(mark, kMarkUtf16, 2) == 0) {
        m_flags |= tsfUnicode;
        m_codePage = cpUtf16;
        return true;
    }
    if (std::memcmp(mark, kMarkUtf16Reversed, 2) == 0) {
        m_flags |= tsfUnicode | tsfReversed;
        m_codePage = cpUtf16;
        return true;
    }
    // The third byte is read in the midst of the condition, so the order of the tests matters: the
    // size check comes before the read, and the comparison after it.
    if (mark[0] == kMarkUtf8[0] && mark[1] == kMarkUtf8[1] && size >= 3 && m_inner->Read(mark + 2, 1) == 1 &&
        mark[2] == kMarkUtf8[2]) {
        m_flags |= tsfUnicode;
        m_codePage = cpUtf8;
        return true;
    }
    return false;
}

// Callers make sure that the code page or the flag is Unicode, because every page other than
// UTF-32 and UTF-8 gets the UTF-16 mark. UTF-8 text gets one only on request by tsfWriteUtf8Mark.
void TKyTextStream::WriteMark()
{
    if (m_codePage == cpUtf32)
        m_inner->WriteBuffer(kMarkUtf32, 4);
    else if (m_codePage == cpUtf8) {
        if (m_flags & tsfWriteUtf8Mark)
            m_inner->WriteBuffer(kMarkUtf8, 3);
    } else
        m_inner->WriteBuffer(kMarkUtf16, 2);
}

void TKyTextStream::SetupStream()
{
    const uint16_t given = m_codePage;
    switch (m_mode) {
    case tsmRead: {
        // Flags from the caller are dropped: when reading, they come from the mark, or failing
        // that from the given code page.
        m_flags = 0;
        // The four-byte marks must be tried first, because FF FE 00 00 also begins with the UTF-16
        // mark FF FE. A mark beats the given page: with page 1252, a stream starting with EF BB BF
        // is read as UTF-8.
        bool found = DetectMark4();
        if (!found && m_codePage != cpUtf32)
            found = DetectMark2Or3();
        if (!found) {
            // The failed detection may have consumed bytes that are text, so reading starts over
            // at 0.
            m_inner->Seek(int64_t(0), TSeekOrigin::soBeginning);
            if (IsUnicodeCodePage(given))
                m_flags = tsfUnicode;
        }
        break;
    }
    case tsmWrite:
    case tsmAppend: {
        if (IsUnicodeCodePage(m_codePage))
            m_flags |= tsfUnicode;
        // This tests the flags given by the caller; the content of the inner stream is not
        // examined in these two modes. It comes before the truncation below, so a refused write
        // leaves the old content intact.
        if (IsUnicode() && (m_flags & tsfReversed)) {
            if (m_mode == tsmWrite)
                throw EKyTextStream(StrFormat("%s:Cannot write to reversed Unicode stream.", StreamTitle().c_str()),
                                    hcKyWriteReversed);
            throw EKyTextStream(StrFormat("%s:Cannot append reversed Unicode stream.", StreamTitle().c_str()),
                                hcKyAppendReversed);
        }
        if (m_mode == tsmWrite) {
            // Old content is removed before the mark goes out, so the mark is at offset 0.
            m_inner->SetSize(int64_t(0));
            m_inner->Seek(int64_t(0), TSeekOrigin::soBeginning);
            if (IsUnicode())
                WriteMark();
        } else if (IsUnicode() && m_inner->GetSize() == 0) {
            // Only an empty stream gets a mark; in one that has content it would land among the
            // text.
            WriteMark();
        }
        break;
    }
    case tsmReadWrite: {
        // Only the wish for a UTF-8 mark survives. tsfReversed is cleared, so the check at the end
        // of this case reacts to a detected mark alone.
        const uint8_t keep = m_flags & tsfWriteUtf8Mark;
        m_flags = keep;
        bool found = DetectMark4();
        if (!found) {
            const int64_t size = m_inner->GetSize();
            // Below two bytes no shorter mark fits, and for UTF-32 only the four-byte one counts.
            // A mark is written just for a size of 0; a single existing byte is left as it is.
            if (size < 2 || m_codePage == cpUtf32) {
                if (size == 0 && IsUnicodeCodePage(m_codePage)) {
                    m_inner->Seek(int64_t(0), TSeekOrigin::soBeginning);
                    WriteMark();
                }
            } else {
                found = DetectMark2Or3();
            }
        }
        // Detection moved the inner stream, so it is put at the end: writing continues existing
        // text, and a caller that wants to read has to seek first.
        m_inner->Seek(int64_t(0), TSeekOrigin::soEnd);
        if (!found && IsUnicodeCodePage(m_codePage))
            m_flags |= tsfUnicode;
        if (IsUnicode() && (m_flags & tsfReversed))
            throw EKyTextStream(StrFormat("%s:Cannot append reversed Unicode stream.", StreamTitle().c_str()),
                                hcKyAppendReversed);
        break;
    }
    }
}

void TKyTextStream::RaiseOddCount(int32_t count) const
{
    throw EKyTextStream(StrFormat("%s:Cannot convert odd number of bytes: %d", StreamTitle().c_str(), int(count)),
                        hcKyOddByteCount);
}

// Encodes one 16-bit unit at a time into at most three bytes, which is where the required size of
// out comes from. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
int32_t TKyTextStream::EncodeUtf8(const char16_t *text, int32_t byteCount, uint8_t *out)
{
    uint8_t *p = out;
    for (int32_t i = 0; i < byteCount / 2; ++i) {
        const uint16_t c = text[i];
        if (c >= 1 && c <= 0x7F) {
            *p++ = uint8_t(c);
        } else if (c >= 0x80 && c <= 0x7FF) {
            *p++ = uint8_t(0xC0 | ((c >> 6) & 0x1F));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            *p++ = uint8_t(0xE0 | ((c >> 12) & 0x0F));
            *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        }
    }
    return int32_t(p - out);
}

// Stops at a sequence whose bytes are not all there and leaves it to the caller. The bytes 41 E2
// 82 produce one character, return 2 and set remaining to 2.
int32_t TKyTextStream::DecodeUtf8(const uint8_t *bytes, int32_t count, char16_t *out, int32_t &remaining)
{
    int32_t i = 0;
    int32_t produced = 0;
    while (i < count) {
        const uint8_t b0 = bytes[i];
        if (b0 < 0x80) {
            out[produced++] = char16_t(b0);
            i += 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            if (count - i < 2)
                break;
            out[produced++] = char16_t(((b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
        } else {
            if (count - i < 3)
                break;
            out[produced++] = char16_t(((b0 & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
            i += 3;
        }
    }
    remaining = count - i;
    return produced * 2;
}

int32_t TKyTextStream::ReadUtf8(char16_t *out, int32_t count)
{
    // An odd count is rounded down to whole characters, here and in the UTF-32 and UTF-16 branches
    // of Read, while ReadAnsi raises an error.
    int32_t wanted = count / 2;
    if (wanted <= 0)
        return 0;
    // Every character takes at least one byte, so asking for as many bytes as characters are
    // still wanted never yields more characters than the buffer holds; at most two bytes of an
    // unfinished sequence are carried between passes.
    Scratch scratch(*this, wanted + 2);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(scratch.get());
    int32_t carried = 0;
    int32_t produced = 0;
    // Asked for four characters of "€uro", the first pass reads E2 82 AC 75 and makes two. The
    // second reads the two bytes still wanted, 72 6F, and completes the four.
    for (;;) {
        const int32_t got = std::max(0, m_inner->Read(bytes + carried, wanted));
        int32_t remaining = 0;
        const int32_t chars = DecodeUtf8(bytes, carried + got, out + produced, remaining) / 2;
        produced += chars;
        if (remaining > 0)
            std::memmove(bytes, bytes + carried + got - remaining, size_t(remaining));
        // Nothing is lost when the loop ends with all characters made: each takes at least one
        // newly read byte and no more than wanted were read, so none are left over.
        carried = remaining;
        // Only an empty read is the end: a stream may hand over less than asked mid-way, and
        // the carried bytes of a character must not be lost then.
        if (got == 0 || chars >= wanted)
            break;
        wanted -= chars;
    }
    return produced * 2;
}

namespace {
bool IsStatefulCodePage(uint16_t codePage)
{
    return codePage >= 50220 && codePage <= 50222;
}

// The last escape sequence of an ISO-2022 text: the character set the bytes after it are in.
void TrackShiftState(const char *bytes, int32_t count, std::string &state)
{
    // Later sequences replace earlier ones, and without a complete one the state stays as it was.
    // ESC $ B is three bytes long and ESC $ ( D four; one cut off by the end of the piece is not
    // recorded.
    for (int32_t i = 0; i + 2 < count; ++i) {
        if (bytes[i] != '\x1B' || (bytes[i + 1] != '$' && bytes[i + 1] != '('))
            continue;
        const int32_t length = bytes[i + 1] == '$' && bytes[i + 2] == '(' ? 4 : 3;
        if (i + length <= count)
            state.assign(bytes + i, size_t(length));
    }
}
}

int32_t TKyTextStream::ReadAnsi(char16_t *out, int32_t count)
{
    if (count % 2 != 0)
        RaiseOddCount(count);
    const int32_t wanted = count / 2;
    if (wanted == 0)
        return 0;
    // A double-byte character may straddle the end of what was asked for: take its trail bytes
    // too. It still makes one character, so the output never outgrows the buffer. Bytes that
    // make no character on their own (a shift sequence) are followed by more the same way.
    // A stateful code page gets the shift sequence in force put before each piece, since each
    // conversion starts afresh.
    constexpr int32_t kMaxExtra = 8;
    const int32_t prefix = int32_t(m_shiftState.size());
    Scratch scratch(*this, prefix + wanted + kMaxExtra);
    char *input = scratch.get();
    std::memcpy(input, m_shiftState.data(), size_t(prefix));
    char *bytes = input + prefix;
    int32_t got = ReadFully(*m_inner, bytes, wanted);
    if (got == 0)
        return 0;
    // Asked for one character in code page 932, got starts at 1. If that byte is the lead byte 82,
    // the next one, say A0, is added and the two convert to a single character.
    for (int32_t extra = 0; extra < kMaxExtra; ++extra) {
        if (MultiByteTailLength(m_codePage, input, prefix + got) == 0 &&
            MultiByteToWideChar(m_codePage, MB_PRECOMPOSED, input, prefix + got, nullptr, 0) > 0)
            break;
        if (m_inner->Read(bytes + got, 1) != 1)
            break;
        ++got;
    }
    // Only the new bytes are scanned, since the prefix already is the recorded state. This must
    // come after the loop above, which may have added bytes.
    if (IsStatefulCodePage(m_codePage))
        TrackShiftState(bytes, got, m_shiftState);
    // Clearing the error first lets the test after the conversion tell an empty result from a
    // failure; a stale code would look like an error.
    SetLastError(ERROR_SUCCESS);
    const int produced = MultiByteToWideChar(m_codePage, MB_PRECOMPOSED, input, prefix + got,
                                             reinterpret_cast<WCHAR *>(out), wanted);
    // Nothing but a shift sequence at the very end of the text makes no character and no error.
    if (produced == 0 && GetLastError() == ERROR_SUCCESS)
        return 0;
    CheckOs(produced > 0, "Read");
    return produced * 2;
}

int32_t TKyTextStream::Read(void *buffer, int32_t count)
{
    FlushPendingSeek();
    if (count <= 0)
        return 0;
    char16_t *out = static_cast<char16_t *>(buffer);
    if (!IsUnicode())
        return ReadAnsi(out, count);
    if (m_codePage == cpUtf8)
        return ReadUtf8(out, count);
    if (m_codePage == cpUtf32) {
        const int32_t units = count / 2;
        Scratch scratch(*this, units * 4);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(scratch.get());
        const int32_t got = ReadFully(*m_inner, scratch.get(), units * 4);
        // A unit cut off by the end of the stream is dropped.
        for (int32_t i = 0; i < got / 4; ++i)
            out[i] = char16_t(bytes[4 * i] | (bytes[4 * i + 1] << 8));
        return (got / 4) * 2;
    }
    // Clearing the lowest bit avoids half a character: a count of 7 reads 6 bytes.
    return ReadFully(*m_inner, buffer, count & ~1);
}

int32_t TKyTextStream::WriteUtf8(const char16_t *text, int32_t count)
{
    const int32_t chars = count / 2;
    // Three bytes per character is the most EncodeUtf8 can produce.
    Scratch scratch(*this, chars * 3);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(scratch.get());
    const int32_t encoded = EncodeUtf8(text, chars * 2, bytes);
    // A negative result from the inner stream counts as nothing written.
    const int32_t written = std::max(0, m_inner->Write(bytes, encoded));
    if (written == encoded)
        return count;
    // Count the characters whose encoding went out whole.
    int32_t done = 0;
    // Of "aé€", encoded in 1 + 2 + 3 bytes, a write of 4 bytes covers the first two characters, so
    // 4 bytes of UTF-16 are reported. The lengths below have to match the branches of EncodeUtf8.
    int32_t used = 0;
    for (; done < chars; ++done) {
        const uint16_t c = text[done];
        const int32_t n = (c >= 1 && c <= 0x7F) ? 1 : (c >= 0x80 && c <= 0x7FF) ? 2 : 3;
        if (used + n > written)
            break;
        used += n;
    }
    return done * 2;
}

int32_t TKyTextStream::WriteAnsi(const char16_t *text, int32_t count)
{
    if (count % 2 != 0)
        RaiseOddCount(count);
    const int32_t chars = count / 2;
    if (chars == 0)
        return 0;
    const WCHAR *wide = reinterpret_cast<const WCHAR *>(text);
    // A double-byte code page needs more bytes than characters: size the buffer by asking.
    const int needed = WideCharToMultiByte(m_codePage, kWriteFlags, wide, chars, nullptr, 0, nullptr, nullptr);
    // The count is above 0 here, so a size of 0 can only mean that the call failed.
    CheckOs(needed > 0, "Write");
    Scratch scratch(*this, needed);
    const int produced = WideCharToMultiByte(m_codePage, kWriteFlags, wide, chars, scratch.get(), needed, nullptr, nullptr);
    CheckOs(produced > 0, "Write");
    const int32_t written = std::max(0, m_inner->Write(scratch.get(), produced));
    if (written == produced)
        return count;
    return std::min(written, chars) * 2;
}

int32_t TKyTextStream::Write(const void *buffer, int32_t count)
{
    FlushPendingSeek();
    if (count <= 0)
        return 0;
    const char16_t *text = static_cast<const char16_t *>(buffer);
    if (!IsUnicode())
        return WriteAnsi(text, count);
    if (m_codePage == cpUtf8)
        return WriteUtf8(text, count);
    if (m_codePage == cpUtf32) {
        const int32_t chars = count / 2;
        Scratch scratch(*this, chars * 4);
        uint8_t *bytes = reinterpret_cast<uint8_t *>(scratch.get());
        // Units go out low byte first, as the mark FF FE 00 00 announces.
        for (int32_t i = 0; i < chars; ++i) {
            bytes[4 * i] = uint8_t(text[i] & 0xFF);
            bytes[4 * i + 1] = uint8_t(text[i] >> 8);
            bytes[4 * i + 2] = 0;
            bytes[4 * i + 3] = 0;
        }
        // Four bytes in the stream stand for two bytes of UTF-16, so three characters write 12
        // bytes and report 6.
        return std::max(0, m_inner->Write(bytes, chars * 4)) / 2;
    }
    return m_inner->Write(buffer, count);
}

// Gives true only if the whole text went out. Empty text succeeds without calling Write, so a
// recorded seek stays pending.
bool TKyTextStream::WriteText(const WideString &text)
{
    if (text.empty())
        return true;
    const int32_t bytes = int32_t(text.size() * 2);
    return Write(text.data(), bytes) == bytes;
}
