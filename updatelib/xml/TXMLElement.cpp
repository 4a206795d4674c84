/*
 * Parses a start tag with its attributes and writes an element with its contents. ReadNode takes
 * over after the first name character, passes each attribute to ReadAttribute, and on ">" calls
 * ReadContent, which consumes everything up to and including the matching end tag. Nested elements
 * therefore recurse through ReadNode.
 */
#include "xml/TXMLElement.h"

#include "xml/EXMLException.h"
#include "xml/TXMLAttr.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLLookupTables.h"
#include "xml/XMLMessages.h"

namespace {
[[noreturn]] void ParseError(int parseCode)
{
    throw EXMLException(INVALID_CHARACTER_ERR, parseCode);
}

// Pairs EnterElement with LeaveElement for each nested ReadNode, also when a parse error unwinds
// the stack.
class DepthGuard
{
public:
    explicit DepthGuard(TXMLTextStream &stream) : m_stream(stream) { m_stream.EnterElement(); }
    ~DepthGuard() { m_stream.LeaveElement(); }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    TXMLTextStream &m_stream;
};
}

TXMLElement::TXMLElement(const WideString &name) : TXMLNode(ELEMENT_NODE, name)
{
}

TXMLElement::~TXMLElement() = default;

TXMLNode *TXMLElement::NewInstance()
{
    return new TXMLElement();
}

IXMLNodePtr TXMLElement::MakeCloneFor(TXMLDocument *document)
{
    return document ? IXMLNodePtr(document->CreateElement(m_nodeName)) : IXMLNodePtr(new TXMLElement(m_nodeName));
}

// After "/" the ">" must follow directly; white space gets its own error code.
void TXMLElement::ExpectClose(TXMLTextStream &stream)
{
    char16_t c = 0;
    if (!stream.ReadChar(c))
        ParseError(xpcElementNotClosed);
    if (c == u'>')
        return;
    if (IsXmlWhiteSpace(c))
        ParseError(xpcUnexpectedWhiteSpace);
    ParseError(xpcMissingGreaterThan);
}

void TXMLElement::ReadAttribute(TXMLTextStream &stream, char16_t first)
{
    TXMLDocument *document = Factory();
    IXMLNodePtr attribute = document ? IXMLNodePtr(document->CreateAttribute(WideString())) : IXMLNodePtr(new TXMLAttr());
    stream.ClearToken();
    stream.AppendToken(first);
    From(attribute)->ReadNode(stream);
    // The attribute is added after it has been read, because the map looks it up by name. A
    // repeated name, ignoring case, replaces the earlier attribute in its position.
    Attributes()->SetNamedItem(attribute);
}

void TXMLElement::ReadNode(TXMLTextStream &stream)
{
    DepthGuard depth(stream);
    char16_t c = 0;
    for (;;) {
        if (!stream.ReadChar(c))
            ParseError(xpcElementNotClosed);
        if (IsXmlNameChar(c)) {
            stream.AppendToken(c);
            continue;
        }
        if (IsXmlWhiteSpace(c) || c == u'/' || c == u'>') {
            m_nodeName = stream.TakeToken();
            break;
        }
        ParseError(xpcBadNameChar);
    }
    // The character that ended the name is still in c and is handled first. For <a b="1"/> that is
    // the space; then "b" starts an attribute and "/" leads to ExpectClose.
    for (;;) {
        if (c == u'/') {
            ExpectClose(stream);
            return;
        }
        if (c == u'>') {
            ReadContent(stream, this);
            return;
        }
        if (!IsXmlWhiteSpace(c)) {
            if (!(IsXmlLetter(c) || c == u'_'))
                ParseError(xpcBadStartNameChar);
            ReadAttribute(stream, c);
        }
        if (!stream.ReadChar(c))
            ParseError(xpcElementNotClosed);
    }
}

void TXMLElement::WriteNode(TXMLTextStream &stream)
{
    stream.WriteIndent(false);
    WideString head = u"<" + m_nodeName;
    IXMLNamedNodeMapPtr attributes = Attributes();
    for (int32_t i = 0; i < attributes->Length(); ++i) {
        IXMLNodePtr attribute = attributes->Item(i);
        head += u" " + attribute->NodeName() + u"=\"" + Escape(attribute->GetNodeValue(), false) + u"\"";
    }
    stream.WriteText(head);
    // A text element is written on one line, as <a>x</a>, because extra white space would become
    // part of its value. An empty text child is written like no child at all.
    const bool textElement = IsTextElement();
    if (!HasChildNodes() || (textElement && ChildNodes()->Item(0)->GetNodeValue().empty())) {
        stream.WriteText(stream.OutputFormat() == xofIndent ? u" />" : u"/>");
        return;
    }
    stream.WriteText(u">");
    WriteChildren(stream);
    if (!textElement)
        stream.WriteIndent(false);
    stream.WriteText(u"</" + m_nodeName + u">");
}
