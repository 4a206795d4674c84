#pragma once
// The character stream of the XML parser and writer, over an encoding text stream it owns.

#include "xml/TKyTextStream.h"
#include "xml/TXMLInterfacedObject.h"
#include "xml/XMLInterfaces.h"

#include <limits>
#include <memory>
#include <vector>

class TXMLTextStream : public TXMLInterfacedObject, public virtual IXMLTextStream
{
public:
    static constexpr int32_t kNoIndent = std::numeric_limits<int32_t>::max();
    // Elements nested deeper than this are refused rather than followed down the stack.
    static constexpr int32_t kMaxDepth = 512;

    // mode: 0 read, 1 write.
    TXMLTextStream(TStream *stream, uint8_t mode, uint16_t codePage);
    ~TXMLTextStream() override;

    int32_t QueryInterface(const TXMLGuid &iid, void **object) override;

    uint16_t CodePage() override;
    void SetCodePage(uint16_t codePage) override;
    uint8_t OutputFormat() override { return m_outputFormat; }
    void SetOutputFormat(uint8_t format) override { m_outputFormat = format; }
    void IncIndent() override;
    void DecIndent() override;
    void WriteIndent(bool force) override;
    void PushBack() override;
    bool ReadChar(char16_t &c) override;
    bool ReadChars(WideString &text, int32_t count) override;
    void AppendToken(char16_t c) override;
    WideString TakeToken() override;
    int32_t TokenLength() override { return m_tokenPosition + 1; }
    void ClearToken() override { m_tokenPosition = -1; }
    bool WriteText(const WideString &text) override;

    int32_t Position();
    // The text of the current line up to the position; moves the stream (after a failed parse).
    WideString CurrentLine();
    WideString Token() const;
    const WideString &PreviousToken() const { return m_previousToken; }
    char16_t PreviousChar() const { return m_previousChar; }
    int32_t Line() const { return m_line; }
    int32_t LinePosition() const { return m_linePosition; }
    int32_t Indent() const { return m_indent; }

    // An encoding declaration switches the code page unless the text came as a string.
    bool FixedCodePage() const { return m_fixedCodePage; }
    void SetFixedCodePage(bool fixed) { m_fixedCodePage = fixed; }

    // Depth of the element being read; raises when the limit is passed.
    void EnterElement();
    void LeaveElement() { --m_depth; }

private:
    uint8_t m_mode;
    std::unique_ptr<TKyTextStream> m_text;
    int32_t m_size = 0;
    uint8_t m_outputFormat = 0;
    int32_t m_indent = -1;
    std::vector<char16_t> m_token;
    int32_t m_tokenPosition = -1;
    WideString m_previousToken;
    bool m_pushedBack = false;
    bool m_canPushBack = false;
    char16_t m_previousChar = 0;
    int32_t m_line = 0;
    int32_t m_linePosition = 0;
    int32_t m_lineStart = 0;
    bool m_fixedCodePage = false;
    int32_t m_depth = 0;
};
