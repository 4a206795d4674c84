/*
 * Handles text between tags: ReadNode collects characters up to the next "<", and WriteNode turns
 * line feeds into "\r\n" before escaping. Values pass through SetNodeValue, which normalizes line
 * breaks or forwards to an inner node.
 */
#include "xml/TXMLText.h"

#include "xml/EAssertionFailed.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLTextStream.h"

TXMLText::TXMLText() : TXMLCharacterData(TEXT_NODE, u"#text")
{
}

TXMLText::TXMLText(TXMLNodeType nodeType, const WideString &nodeName) : TXMLCharacterData(nodeType, nodeName)
{
}

TXMLText::~TXMLText() = default;

TXMLNode *TXMLText::NewInstance()
{
    return new TXMLText();
}

IXMLNodePtr TXMLText::MakeCloneFor(TXMLDocument *document)
{
    // The new node starts empty in both cases; the text is not copied here.
    return document ? IXMLNodePtr(document->CreateTextNode(WideString())) : IXMLNodePtr(new TXMLText());
}

IXMLNodePtr TXMLText::SplitText(int32_t)
{
    throw EAssertionFailed("NYI - SplitText");
}

void TXMLText::SetNodeValue(const WideString &value)
{
    // With an inner node the value goes there, and this node's own m_nodeValue stays unchanged.
    if (m_inner) {
        m_inner->SetNodeValue(value);
        return;
    }
    // WriteNode expands every "\n", so a "\r\n" kept in the value would reach Escape as "\r\r\n".
    m_nodeValue = NormalizeLineBreaks(value);
}

void TXMLText::ReadNode(TXMLTextStream &stream)
{
    WideString value;
    char16_t c = 0;
    while (stream.ReadChar(c)) {
        if (c == u'<') {
            // The "<" is handed back so that whoever reads next sees the start of the tag.
            stream.PushBack();
            break;
        }
        if (c == u'&')
            value += ReadReference(stream);
        else
            value += c;
    }
    // RemoveChild may drop the parent's reference; this one keeps the node alive until the method
    // returns.
    IXMLNodePtr self(this);
    IXMLNodePtr parent = ParentNode();
    if (value.empty()) {
        if (parent)
            parent->RemoveChild(self);
        return;
    }
    TXMLDocument *document = Factory();
    if (!document || document->PreserveWhiteSpace()) {
        SetNodeValue(GetNodeValue() + value);
        return;
    }
    // Trimming comes after joining, so a space between the old and the new part survives: "a" and
    // " b " become "a b". Text made only of spaces ends up empty and the node leaves its parent.
    SetNodeValue(Trim(GetNodeValue() + value));
    if (GetNodeValue().empty() && parent)
        parent->RemoveChild(self);
}

void TXMLText::WriteNode(TXMLTextStream &stream)
{
    WideString value;
    for (char16_t c : GetNodeValue()) {
        if (c == u'\n')
            value += u"\r\n";
        else
            value += c;
    }
    stream.WriteText(Escape(value, true));
}
