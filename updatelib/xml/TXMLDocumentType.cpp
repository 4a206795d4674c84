/*
 * Reads a document-type declaration as one string and writes it back unchanged, without
 * interpreting or escaping it.
 */
#include "xml/TXMLDocumentType.h"

#include "xml/EAssertionFailed.h"
#include "xml/EXMLException.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLLookupTables.h"
#include "xml/XMLMessages.h"

TXMLDocumentType::TXMLDocumentType() : TXMLText(DOCUMENT_TYPE_NODE, u"#doctype")
{
}

TXMLDocumentType::~TXMLDocumentType() = default;

TXMLNode *TXMLDocumentType::NewInstance()
{
    return new TXMLDocumentType();
}

void TXMLDocumentType::ReadNode(TXMLTextStream &stream)
{
    char16_t c = 0;
    auto next = [&]() {
        if (!stream.ReadChar(c))
            throw EXMLException(INVALID_CHARACTER_ERR, xpcDeclarationNotClosed);
        return c;
    };
    // Leaves the first character that is not blank in c, which is why the loop below tests c
    // before reading on.
    while (IsXmlWhiteSpace(next())) {
    }
    WideString text;
    int depth = 0;
    for (;; next()) {
        // Quoted text is copied whole, so a ">" or bracket inside it neither ends the declaration
        // nor changes the depth.
        if (c == u'"' || c == u'\'') {
            const char16_t quote = c;
            text += c;
            while (next() != quote)
                text += c;
            text += c;
            continue;
        }
        // In "a [<!ELEMENT b ANY>]>" the first ">" comes at depth 1 and is kept; "]" returns the
        // depth to 0 and the last ">" ends the declaration.
        if (c == u'>' && depth == 0)
            break;
        if (c == u'[')
            ++depth;
        else if (c == u']' && depth > 0)
            --depth;
        text += c;
    }
    SetNodeValue(text);
}

void TXMLDocumentType::WriteNode(TXMLTextStream &stream)
{
    stream.WriteIndent(false);
    stream.WriteText(u"<!DOCTYPE " + GetNodeValue() + u">");
}

IXMLNodePtr TXMLDocumentType::MakeCloneFor(TXMLDocument *)
{
    throw EAssertionFailed("NYI - CloneNode");
}
