/*
 * Reads, writes and copies processing instructions, with the name kept as the node name and
 * everything after it as the node value. ReadNode takes over once "<?" has been consumed and reads
 * through the closing "?>". When the name is "xml" it also looks for an encoding in the data and
 * may switch the stream's code page before the rest is read. PseudoAttribute is a separate helper
 * that works on a data string alone.
 */
#include "xml/TXMLProcessingInstruction.h"

#include "xml/EXMLException.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLLookupTables.h"
#include "xml/XMLMessages.h"

namespace {
[[noreturn]] void ParseError(int parseCode)
{
    throw EXMLException(INVALID_CHARACTER_ERR, parseCode);
}

WideString LowerCase(WideString text)
{
    // Only the letters A to Z change, for instance "U" (85) to "u" (117).
    for (char16_t &c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return text;
}
}

TXMLProcessingInstruction::TXMLProcessingInstruction(const WideString &target, const WideString &data)
    : TXMLNode(PROCESSING_INSTRUCTION_NODE, target)
{
    m_nodeValue = data;
}

TXMLProcessingInstruction::~TXMLProcessingInstruction() = default;

TXMLNode *TXMLProcessingInstruction::NewInstance()
{
    return new TXMLProcessingInstruction();
}

IXMLNodePtr TXMLProcessingInstruction::MakeCloneFor(TXMLDocument *document)
{
    // With a document, its own factory method makes the copy; otherwise the copy stands alone.
    // Name and data are passed on in both cases.
    if (document)
        return document->CreateProcessingInstruction(m_nodeName, m_nodeValue);
    return IXMLNodePtr(new TXMLProcessingInstruction(m_nodeName, m_nodeValue));
}

void TXMLProcessingInstruction::ReadNode(TXMLTextStream &stream)
{
    char16_t c = 0;
    // Each call leaves the character in c as well as returning it, and the end of the input
    // anywhere inside the instruction is an error.
    auto next = [&]() {
        if (!stream.ReadChar(c))
            ParseError(xpcPiNotClosed);
        return c;
    };
    if (!IsXmlNameStart(next()))
        ParseError(xpcBadStartNameChar);
    // The token buffer belongs to the stream and may hold earlier text, so it is emptied before
    // the name is collected.
    stream.ClearToken();
    stream.AppendToken(c);
    bool ended = false;
    for (;;) {
        next();
        if (IsXmlWhiteSpace(c))
            break;
        // A "?" right after the name can only begin the closing "?>", which leaves the data empty.
        if (c == u'?') {
            if (next() != u'>')
                ParseError(xpcBadNameChar);
            ended = true;
            break;
        }
        if (!IsXmlNameChar(c))
            ParseError(xpcBadNameChar);
        stream.AppendToken(c);
    }
    m_nodeName = stream.TakeToken();
    WideString data;
    if (!ended) {
        while (IsXmlWhiteSpace(next())) {
        }
        for (;; next()) {
            if (c == u'?') {
                if (next() == u'>')
                    break;
                data += u'?';
                stream.PushBack();
                continue;
            }
            // Characters beyond the 16-bit range come as surrogate pairs.
            if (!IsXmlChar(c) && !(c >= 0xD800 && c <= 0xDFFF))
                ParseError(xpcBadNameChar);
            data += c;
        }
    }
    m_nodeValue = data;
    if (!SameTextIgnoringCase(m_nodeName, u"xml") || stream.FixedCodePage())
        return;
    // For version="1.0" encoding="UTF-8" the word is found at 14, the quote is at 23 and the name
    // runs from 24 to 29, giving "utf-8". The lowered copy serves only this search; the node keeps
    // the data as written.
    const WideString lower = LowerCase(data);
    const size_t at = lower.find(u"encoding=");
    if (at == WideString::npos || at + 9 >= lower.size())
        return;
    const char16_t quote = lower[at + 9];
    if (quote != u'"' && quote != u'\'')
        return;
    const size_t end = lower.find(quote, at + 10);
    if (end == WideString::npos)
        return;
    const uint16_t codePage = CodePageOfEncodingName(lower.substr(at + 10, end - at - 10));
    // Code page 0 means the name was not recognised, and the stream then keeps its present one.
    if (codePage != 0)
        stream.SetCodePage(codePage);
}

void TXMLProcessingInstruction::WriteNode(TXMLTextStream &stream)
{
    stream.WriteIndent(false);
    stream.WriteText(u"<?" + NodeName() + u" " + GetNodeValue() + u"?>");
}

WideString TXMLProcessingInstruction::PseudoAttribute(const WideString &data, const WideString &name)
{
    // Each round takes one name and value. Asked for encoding in version="1.0" encoding="utf-8",
    // the first round ends at 13, behind the closing quote, and the second returns "utf-8".
    size_t i = 0;
    const size_t n = data.size();
    while (i < n) {
        while (i < n && IsXmlWhiteSpace(data[i]))
            ++i;
        const size_t nameStart = i;
        while (i < n && !IsXmlWhiteSpace(data[i]) && data[i] != u'=')
            ++i;
        const WideString key = data.substr(nameStart, i - nameStart);
        while (i < n && IsXmlWhiteSpace(data[i]))
            ++i;
        // A name without "=" ends the search, so pairs after it are not found.
        if (i >= n || data[i] != u'=')
            return WideString();
        ++i;
        while (i < n && IsXmlWhiteSpace(data[i]))
            ++i;
        if (i >= n || (data[i] != u'"' && data[i] != u'\''))
            return WideString();
        const char16_t quote = data[i++];
        const size_t valueStart = i;
        while (i < n && data[i] != quote)
            ++i;
        const WideString value = data.substr(valueStart, i - valueStart);
        if (i < n)
            ++i;
        // Names are compared exactly, including case.
        if (key == name)
            return value;
    }
    return WideString();
}
