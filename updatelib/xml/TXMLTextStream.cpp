/*
 * Feeds the parser single characters with one step of undo, and gives the writer line breaks and
 * indentation. Reading goes through ReadChar, which also tracks the line number, the column and
 * where the line began, so CurrentLine can fetch the text again after a failure. Names are
 * gathered in a growing token buffer through ClearToken, AppendToken and TakeToken. EnterElement
 * and LeaveElement must be paired to keep the nesting count right.
 */
#include "xml/TXMLTextStream.h"

#include "xml/EXMLException.h"
#include "xml/XMLMessages.h"

TXMLTextStream::TXMLTextStream(TStream *stream, uint8_t mode, uint16_t codePage)
    : m_mode(mode), m_token(256)
{
    m_text.reset(new TKyTextStream(stream, mode == 0 ? tsmRead : tsmWrite,
                                   codePage == cpUtf8 ? tsfWriteUtf8Mark : 0, codePage));
    // Size and line start matter only for reading, so a writer leaves both at zero.
    if (mode == 0) {
        m_size = int32_t(m_text->GetSize());
        m_lineStart = int32_t(stream->GetPosition()); // after a byte-order mark
    }
}

TXMLTextStream::~TXMLTextStream() = default;

int32_t TXMLTextStream::QueryInterface(const TXMLGuid &, void **object)
{
    *object = nullptr;
    return XML_E_NOINTERFACE;
}

uint16_t TXMLTextStream::CodePage()
{
    return m_text->CodePage();
}

void TXMLTextStream::SetCodePage(uint16_t codePage)
{
    // ReadNode of the processing instruction calls this once its "?>" has been read, so the
    // declaration itself still came through the old code page.
    m_text->ChangeCodePage(codePage);
}

void TXMLTextStream::IncIndent()
{
    // The marker is the largest int32_t, so it has to go back to 0 before adding, which would
    // overflow. A new stream starts at -1, so its first level is 0 and is not indented.
    if (m_indent == kNoIndent)
        m_indent = 0;
    ++m_indent;
}

void TXMLTextStream::DecIndent()
{
    --m_indent;
    // The marker still counts as greater than 0 in WriteIndent, so a line break is written but no
    // spaces. A plain 0 would give no break unless forced.
    if (m_indent == 0)
        m_indent = kNoIndent;
}

void TXMLTextStream::WriteIndent(bool force)
{
    if (m_outputFormat == xofPlain)
        return;
    if (force || m_indent > 0)
        WriteText(u"\r\n");
    // Two spaces for each level: level 3 gives 6.
    if (m_outputFormat == xofIndent && m_indent > 0 && m_indent != kNoIndent)
        WriteText(WideString(size_t(m_indent) * 2, u' '));
}

void TXMLTextStream::PushBack()
{
    m_pushedBack = true;
}

bool TXMLTextStream::ReadChar(char16_t &c)
{
    if (m_pushedBack) {
        // PushBack itself checks nothing, so undoing before the first character or after the end
        // is reported here, on the next read.
        if (!m_canPushBack)
            throw EXMLException(INVALID_CHARACTER_ERR, xpcInternalError, {u"Only one undo level is supported"});
        m_pushedBack = false;
        c = m_previousChar;
        return true;
    }
    char16_t read = 0;
    // Two bytes are one char16_t; a shorter read counts as the end of the input.
    if (m_text->Read(&read, 2) != 2) {
        m_canPushBack = false;
        return false;
    }
    m_canPushBack = true;
    m_previousChar = read;
    c = read;
    // A character handed out again after a push-back was counted when it was first read.
    ++m_linePosition;
    if (read == 10) {
        ++m_line;
        m_linePosition = 0;
        // The stream now stands just behind the line feed, which is where CurrentLine has to
        // start.
        m_lineStart = int32_t(m_text->Seek(0, soFromCurrent));
    }
    return true;
}

bool TXMLTextStream::ReadChars(WideString &text, int32_t count)
{
    text.clear();
    for (int32_t i = 0; i < count; ++i) {
        char16_t c;
        // On an early end the text keeps the characters read so far.
        if (!ReadChar(c))
            return false;
        text += c;
    }
    return true;
}

void TXMLTextStream::AppendToken(char16_t c)
{
    // The position is the index of the last character, -1 when empty. With 256 slots full it is
    // 255, so the buffer grows to 512 before slot 256 is written.
    if (m_tokenPosition + 1 >= int32_t(m_token.size()))
        m_token.resize(m_token.size() * 2);
    m_token[size_t(++m_tokenPosition)] = c;
}

WideString TXMLTextStream::Token() const
{
    return WideString(m_token.data(), size_t(m_tokenPosition + 1));
}

WideString TXMLTextStream::TakeToken()
{
    m_previousToken = Token();
    // Only the position is reset; the buffer keeps its size for the next token.
    m_tokenPosition = -1;
    return m_previousToken;
}

bool TXMLTextStream::WriteText(const WideString &text)
{
    return m_text->WriteText(text);
}

int32_t TXMLTextStream::Position()
{
    const int32_t position = int32_t(m_text->Seek(0, soFromCurrent));
    return m_pushedBack ? position - 1 : position;
}

WideString TXMLTextStream::CurrentLine()
{
    m_pushedBack = false;
    m_text->Seek(m_lineStart, soFromBeginning);
    WideString line;
    // Reads past ReadChar on purpose, because that would change m_linePosition, the bound of this
    // loop.
    for (int32_t i = 0; i < m_linePosition; ++i) {
        char16_t c = 0;
        if (m_text->Read(&c, 2) != 2)
            break;
        line += c;
    }
    return line;
}

void TXMLTextStream::EnterElement()
{
    if (++m_depth > kMaxDepth) {
        // The refused level is taken back before raising, so the count stays at 512 and the failed
        // call needs no LeaveElement.
        --m_depth;
        throw EXMLException(INVALID_CHARACTER_ERR, xpcInternalError, {u"Elements are nested too deeply"});
    }
}
