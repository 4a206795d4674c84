/*
 * Reads a comment's text from a stream, stores it with normalized line breaks and writes it back.
 * ReadNode hands the finished text to SetNodeValue, so parsed and assigned values pass through the
 * same normalization.
 */
#include "xml/TXMLComment.h"

#include "xml/EXMLException.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLMessages.h"

TXMLComment::TXMLComment() : TXMLCharacterData(COMMENT_NODE, u"#comment")
{
}

TXMLComment::~TXMLComment() = default;

TXMLNode *TXMLComment::NewInstance()
{
    return new TXMLComment();
}

IXMLNodePtr TXMLComment::MakeCloneFor(TXMLDocument *document)
{
    // CreateComment uses the document's CommentClass and registers the copy with that document;
    // without a document the copy is a free node.
    return document ? IXMLNodePtr(document->CreateComment(WideString())) : IXMLNodePtr(new TXMLComment());
}

void TXMLComment::SetNodeValue(const WideString &value)
{
    if (m_inner) {
        m_inner->SetNodeValue(value);
        return;
    }
    m_nodeValue = NormalizeLineBreaks(value);
}

void TXMLComment::ReadNode(TXMLTextStream &stream)
{
    WideString text;
    char16_t c = 0;
    auto next = [&]() {
        if (!stream.ReadChar(c))
            throw EXMLException(INVALID_CHARACTER_ERR, xpcCommentNotClosed);
        return c;
    };
    for (;;) {
        // For "a-b-->", the first hyphen is followed by "b", so the hyphen is kept and "b" is
        // pushed back to be examined afresh; the text becomes "a-b".
        if (next() != u'-') {
            text += c;
            continue;
        }
        if (next() != u'-') {
            // A single hyphen is text.
            text += u'-';
            stream.PushBack();
            continue;
        }
        // After "--" the comment ends at the next ">"; what stands between is dropped.
        while (next() != u'>') {
        }
        break;
    }
    SetNodeValue(text);
}

void TXMLComment::WriteNode(TXMLTextStream &stream)
{
    stream.WriteIndent(true);
    WideString value;
    for (char16_t c : GetNodeValue()) {
        if (c == u'\n')
            value += u"\r\n";
        else
            value += c;
    }
    stream.WriteText(u"<!--" + value + u"-->");
}
