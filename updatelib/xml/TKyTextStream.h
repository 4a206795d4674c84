#pragma once
// UTF-16 text over a byte stream in some code page. Reading decodes the inner stream's bytes
// into 16-bit characters, writing encodes them; counts given to and returned by Read and Write
// are bytes of UTF-16 text. UTF-8, UTF-16 and 32-bit Unicode are handled here, every other code
// page by the system's conversion. A byte-order mark is detected when reading and written when
// writing a Unicode code page. Failures raise EKyTextStream.

#include "xml/TKyStreamWrapper.h"

#include "framework/SysUtils.h"

#include <cstdint>
#include <string>

enum TKyTextStreamMode : uint8_t { tsmRead = 0, tsmWrite = 1, tsmAppend = 2, tsmReadWrite = 3 };

// Flags
constexpr uint8_t tsfUnicode = 1;
constexpr uint8_t tsfReversed = 2;
constexpr uint8_t tsfWriteUtf8Mark = 16;

constexpr uint16_t cpUtf16 = 1200;
constexpr uint16_t cpUtf32 = 12000;
constexpr uint16_t cpUtf8 = 65001;

class TKyTextStream : public TKyStreamWrapper
{
public:
    static constexpr int32_t kScratchSize = 2048;

    TKyTextStream(TStream *inner, TKyTextStreamMode mode, uint8_t flags, uint16_t codePage = 0);
    ~TKyTextStream() override;

    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    bool WriteText(const WideString &text);

    bool IsUnicode() const { return (m_flags & tsfUnicode) != 0; }
    static bool IsUnicodeCodePage(uint16_t codePage);
    uint16_t CodePage() const { return m_codePage; }
    uint8_t Flags() const { return m_flags; }
    TKyTextStreamMode Mode() const { return m_mode; }

    virtual char *AcquireScratch(int32_t size);
    virtual void ReleaseScratch(char *&buffer);
    virtual uint32_t OsError() const { return m_osError; }
    virtual void SetupStream();
    virtual void ChangeCodePage(uint16_t codePage);
    virtual AnsiString StreamTitle(const AnsiString &operation = AnsiString()) const;

    void CheckOs(bool condition, const AnsiString &operation);

    // Return the number of bytes written to out; out must hold 3 bytes per character.
    static int32_t EncodeUtf8(const char16_t *text, int32_t byteCount, uint8_t *out);
    // Returns the bytes of UTF-16 written to out; remaining receives the count of bytes at the
    // end that do not make a whole sequence.
    static int32_t DecodeUtf8(const uint8_t *bytes, int32_t count, char16_t *out, int32_t &remaining);
    static uint16_t AnsiCodePageOfLanguage(uint16_t language, uint16_t fallback);

private:
    int32_t ReadUtf8(char16_t *out, int32_t count);
    int32_t ReadAnsi(char16_t *out, int32_t count);
    int32_t WriteUtf8(const char16_t *text, int32_t count);
    int32_t WriteAnsi(const char16_t *text, int32_t count);
    bool DetectMark4();
    bool DetectMark2Or3();
    void WriteMark();
    void RaiseOddCount(int32_t count) const;

    TKyTextStreamMode m_mode;
    uint16_t m_codePage = 0;
    uint8_t m_flags;
    char *m_scratch = nullptr;
    uint32_t m_osError = 0;
    std::string m_shiftState;
};
