/*
 * Parses and writes one attribute in the form name="value". ReadNode goes through the stream in a
 * fixed order: rest of the name, equals sign, opening quote, value up to the same quote. A
 * violation or an early end of the text throws EXMLException through ParseError.
 */
#include "xml/TXMLAttr.h"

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
}

TXMLAttr::TXMLAttr(const WideString &name) : TXMLNode(ATTRIBUTE_NODE, name)
{
}

TXMLAttr::~TXMLAttr() = default;

TXMLNode *TXMLAttr::NewInstance()
{
    return new TXMLAttr();
}

IXMLNodePtr TXMLAttr::MakeCloneFor(TXMLDocument *document)
{
    // Only the name is handed over here; the value is not.
    return document ? IXMLNodePtr(document->CreateAttribute(m_nodeName)) : IXMLNodePtr(new TXMLAttr(m_nodeName));
}

void TXMLAttr::ReadNode(TXMLTextStream &stream)
{
    char16_t c = 0;
    for (;;) {
        if (!stream.ReadChar(c))
            ParseError(xpcElementNotClosed);
        if (IsXmlWhiteSpace(c) || c == u'=')
            break;
        if (!IsXmlNameChar(c))
            ParseError(xpcBadNameChar);
        stream.AppendToken(c);
    }
    m_nodeName = stream.TakeToken();
    // If the name ended directly at the equals sign, this loop is skipped; otherwise only white
    // space may come before it.
    while (c != u'=') {
        if (!stream.ReadChar(c))
            ParseError(xpcElementNotClosed);
        if (!IsXmlWhiteSpace(c) && c != u'=')
            ParseError(xpcMissingEquals);
    }
    do {
        if (!stream.ReadChar(c))
            ParseError(xpcMissingQuote);
    } while (IsXmlWhiteSpace(c));
    if (c != u'"' && c != u'\'')
        ParseError(xpcMissingQuote);
    // Just the same quote ends the value, so 'say "hi"' keeps its double quotes.
    const char16_t quote = c;
    WideString value;
    for (;;) {
        if (!stream.ReadChar(c))
            ParseError(xpcStringNotClosed);
        if (c == quote)
            break;
        if (c == u'&')
            value += ReadReference(stream);
        else if (c == u'<')
            ParseError(xpcBadCharInString);
        else
            value += c;
    }
    SetNodeValue(value);
}

void TXMLAttr::WriteNode(TXMLTextStream &stream)
{
    stream.WriteText(m_nodeName + u"=\"" + Escape(GetNodeValue(), false) + u"\"");
}
