/*
 * Reads, checks and writes the text of a CDATA section, which is taken literally, with no
 * references resolved. SetNodeValue and ReadNode both keep "]]>" out of a stored value, since
 * WriteNode puts the text out unescaped and would end the section early.
 */
#include "xml/TXMLCDATASection.h"

#include "xml/EXMLException.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLMessages.h"

TXMLCDATASection::TXMLCDATASection() : TXMLText(CDATA_SECTION_NODE, u"#cdata-section")
{
}

TXMLCDATASection::~TXMLCDATASection() = default;

TXMLNode *TXMLCDATASection::NewInstance()
{
    return new TXMLCDATASection();
}

IXMLNodePtr TXMLCDATASection::MakeCloneFor(TXMLDocument *document)
{
    return document ? IXMLNodePtr(document->CreateCDATASection(WideString())) : IXMLNodePtr(new TXMLCDATASection());
}

void TXMLCDATASection::SetNodeValue(const WideString &value)
{
    // With m_inner set the value goes there, before the check below.
    if (m_inner) {
        m_inner->SetNodeValue(value);
        return;
    }
    if (value.find(u"]]>") != WideString::npos)
        throw EXMLException(INVALID_CHARACTER_ERR, xpcCdataEndInContent);
    m_nodeValue = value;
}

void TXMLCDATASection::ReadNode(TXMLTextStream &stream)
{
    WideString text;
    // Counts brackets held back as a possible end. For "a]]]>" the third one releases a bracket
    // into the text, and the value is "a]".
    int brackets = 0;
    char16_t c = 0;
    for (;;) {
        if (!stream.ReadChar(c))
            throw EXMLException(INVALID_CHARACTER_ERR, xpcCdataNotClosed);
        if (c == u']') {
            // Of a run of brackets only the last two can start the end.
            if (brackets == 2)
                text += u']';
            else
                ++brackets;
            continue;
        }
        if (c == u'>' && brackets == 2)
            break;
        // The held brackets were text after all and go in before c.
        text.append(size_t(brackets), u']');
        brackets = 0;
        text += c;
    }
    m_nodeValue = text;
}

void TXMLCDATASection::WriteNode(TXMLTextStream &stream)
{
    stream.WriteIndent(true);
    stream.WriteText(u"<![CDATA[" + GetNodeValue() + u"]]>");
}
