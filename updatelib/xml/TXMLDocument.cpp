/*
 * Builds, loads and saves a whole tree. The factory methods go through Make, which creates a node
 * of the configured class and ties it to this document. The load methods end in Parse, which
 * empties the tree, lets ReadContent fill it and turns an EXMLException into m_parseError and a
 * false result. Saving picks an encoding and writes the children in order. The XML declaration is
 * an ordinary first child that is replaced as a whole when one of its values changes.
 */
#include "xml/TXMLDocument.h"

#include "base/TWideFileStream.h"
#include "base/WideFileUtils.h"
#include "xml/EAssertionFailed.h"
#include "xml/EXMLException.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TXMLAttr.h"
#include "xml/TXMLCDATASection.h"
#include "xml/TXMLComment.h"
#include "xml/TXMLDocumentFragment.h"
#include "xml/TXMLDocumentType.h"
#include "xml/TXMLElement.h"
#include "xml/TXMLParseError.h"
#include "xml/TXMLProcessingInstruction.h"
#include "xml/TXMLText.h"
#include "xml/TXMLTextStream.h"
#include "xml/XMLMessages.h"

TXMLDocument::TXMLDocument()
    : TXMLNode(DOCUMENT_NODE, u"#document"),
      AttributeClass(&TXMLAttr::NewInstance),
      CDATASectionClass(&TXMLCDATASection::NewInstance),
      CommentClass(&TXMLComment::NewInstance),
      DocumentTypeClass(&TXMLDocumentType::NewInstance),
      ElementClass(&TXMLElement::NewInstance),
      ProcessingInstructionClass(&TXMLProcessingInstruction::NewInstance),
      TextClass(&TXMLText::NewInstance),
      m_parseError(new TXMLParseError())
{
}

TXMLDocument::~TXMLDocument()
{
    // The base class releases the children after this set is gone, so the nodes have to drop their
    // document link now. The swap keeps the loop's set apart from the member that ForgetNode
    // changes.
    std::unordered_set<TXMLNode *> owned;
    owned.swap(m_ownedNodes);
    for (TXMLNode *node : owned)
        node->ForgetDocument();
}

TXMLNode *TXMLDocument::NewInstance()
{
    return new TXMLDocument();
}

IXMLNodePtr TXMLDocument::MakeCloneFor(TXMLDocument *)
{
    // Copies just the white space setting; CloneNodeTo adds the children, and the class fields
    // have the constructor's defaults.
    TXMLDocument *clone = new TXMLDocument();
    clone->m_preserveWhiteSpace = m_preserveWhiteSpace;
    return clone;
}

IXMLNodePtr TXMLDocument::DocumentElement()
{
    IXMLNodeListPtr children = ChildNodes();
    for (int32_t i = 0; i < children->Length(); ++i) {
        IXMLNodePtr child = children->Item(i);
        if (child->NodeType() == ELEMENT_NODE)
            return child;
    }
    return nullptr;
}

void TXMLDocument::SetDocumentElement(const IXMLNodePtr &element)
{
    // An existing root element is replaced in its place, so a declaration or comments around it
    // keep their order.
    IXMLNodePtr old = DocumentElement();
    if (old)
        ReplaceChild(element, old);
    else
        AppendChild(element);
}

IXMLNodePtr TXMLDocument::Make(TXMLNodeClass nodeClass, const WideString &name)
{
    // The counted pointer must take the new object at once, because it starts with no reference.
    IXMLNodePtr node(nodeClass());
    TXMLNode *object = From(node);
    object->AttachToDocument(this);
    // An empty name leaves the one given by the constructor, such as "#comment".
    if (!name.empty())
        object->SetRawNodeName(name);
    return node;
}

IXMLAttrPtr TXMLDocument::CreateAttribute(const WideString &name)
{
    return XMLSupports<IXMLAttr>(Make(AttributeClass, name));
}

IXMLNodePtr TXMLDocument::CreateCDATASection(const WideString &data)
{
    IXMLNodePtr node = Make(CDATASectionClass, WideString());
    node->SetNodeValue(data);
    return node;
}

IXMLNodePtr TXMLDocument::CreateComment(const WideString &data)
{
    IXMLNodePtr node = Make(CommentClass, WideString());
    node->SetNodeValue(data);
    return node;
}

IXMLDocumentTypePtr TXMLDocument::CreateDocumentType(const WideString &data)
{
    IXMLNodePtr node = Make(DocumentTypeClass, WideString());
    node->SetNodeValue(data);
    // DocumentType reports this node from now on, even before it is appended to the tree.
    m_documentType = XMLSupports<IXMLDocumentType>(node);
    return m_documentType;
}

IXMLNodePtr TXMLDocument::CreateDocumentFragment()
{
    return Make(&TXMLDocumentFragment::NewInstance, WideString());
}

IXMLNodePtr TXMLDocument::CreateElement(const WideString &tagName)
{
    return Make(ElementClass, tagName);
}

IXMLNodePtr TXMLDocument::CreateEntityReference(const WideString &)
{
    throw EAssertionFailed("NYI - CreateEntityReference");
}

IXMLNodePtr TXMLDocument::CreateProcessingInstruction(const WideString &target, const WideString &data)
{
    IXMLNodePtr node = Make(ProcessingInstructionClass, target);
    node->SetNodeValue(data);
    return node;
}

IXMLNodePtr TXMLDocument::CreateTextNode(const WideString &data)
{
    IXMLNodePtr node = Make(TextClass, WideString());
    node->SetNodeValue(data);
    return node;
}

bool TXMLDocument::Load(const WideString &fileName)
{
    struct UrlGuard
    {
        AnsiString &url;
        // The path is kept while Load runs, so that a parse error can name the file. The guard
        // clears it on every way out, including an exception from opening the file.
        ~UrlGuard() { url.clear(); }
    } guard{m_url};
    m_url = WideToAnsi(fileName);
    TKyMemoryStream memory;
    {
        TWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        // The inner scope closes the file before parsing starts.
        memory.CopyFrom(file, 0);
    }
    memory.SetPosition(0);
    return LoadFromStream(&memory, cpUtf8);
}

bool TXMLDocument::LoadFromStream(TStream *stream, uint16_t codePage)
{
    return Parse(stream, codePage, false);
}

bool TXMLDocument::LoadXML(const WideString &text)
{
    TKyMemoryStream memory;
    // The text is laid out in memory as a UTF-16 stream with a leading mark: "ab" gives 2 bytes of
    // mark and 4 bytes of text.
    const char16_t mark = 0xFEFF;
    memory.WriteBuffer(&mark, 2);
    if (!text.empty())
        memory.WriteBuffer(text.data(), int32_t(text.size() * 2));
    memory.SetPosition(0);
    // A string is UTF-16 whatever its declaration says.
    return Parse(&memory, cpUtf16, true);
}

bool TXMLDocument::Parse(TStream *stream, uint16_t codePage, bool fixedCodePage)
{
    IXMLNodeListPtr children = ChildNodes();
    // Removing from the end avoids shifting the remaining children.
    while (children->Length() > 0)
        RemoveChild(children->Item(children->Length() - 1));
    m_documentType = nullptr;
    m_parseError->Clear();
    TXMLRef<TXMLTextStream> text(new TXMLTextStream(stream, 0, codePage));
    // LoadXML passes true, since its bytes are UTF-16 even when the declaration in the text names
    // another encoding.
    text->SetFixedCodePage(fixedCodePage);
    try {
        ReadContent(*text, this);
    } catch (const EXMLException &e) {
        // The stream still stands where reading failed, so its position has to be taken here.
        // Nodes read before the error stay in the tree.
        const int32_t position = text->Position();
        const int32_t line = text->Line() + 1;
        const int32_t linePosition = text->LinePosition();
        const int code = e.ParseCode();
        // A code outside the table gives an empty reason instead of an index past its end.
        const AnsiString reason = code >= 0 && code < XMLParseCodeCount ? XMLParseCodeTexts[code] : "";
        // The excerpt comes from the best source available: the current line, then the token, then
        // the previous token, and last the single previous character.
        WideString source = text->CurrentLine();
        if (source.empty())
            source = text->Token().empty() ? text->PreviousToken() : text->Token();
        if (source.empty() && text->PreviousChar() != 0)
            source = WideString(1, text->PreviousChar());
        m_parseError->Fill(code, position, line, linePosition, reason, source, m_url);
        return false;
    }
    return true;
}

void TXMLDocument::Save(const WideString &fileName, uint8_t outputFormat, uint16_t codePage)
{
    TWideFileStream file(fileName, fmCreate);
    SaveToStream(&file, outputFormat, codePage);
}

void TXMLDocument::SaveToStream(TStream *stream, uint8_t outputFormat, uint16_t codePage)
{
    // An encoding named in the declaration wins over the caller's code page, so that the bytes
    // agree with what the text declares. The argument counts when the lookup gives 0.
    const uint16_t declared = CodePageOfEncodingName(XmlEncoding());
    TXMLRef<TXMLTextStream> text(new TXMLTextStream(stream, 1, declared != 0 ? declared : codePage));
    text->SetOutputFormat(outputFormat);
    WriteNode(*text);
}

void TXMLDocument::WriteNode(TXMLTextStream &stream)
{
    stream.IncIndent();
    IXMLNodeListPtr children = ChildNodes();
    for (int32_t i = 0; i < children->Length(); ++i) {
        // The line break goes between top-level nodes, so none is requested before the first one.
        if (i > 0)
            stream.WriteIndent(true);
        if (TXMLNode *child = From(children->Item(i)))
            child->WriteNode(stream);
    }
    stream.DecIndent();
}

IXMLNodePtr TXMLDocument::DocumentElementByName(const WideString &name, TXMLNodeClass nodeClass)
{
    // The class is registered even if a root element exists. That element is returned whatever its
    // name; the name and class are used to make a root when there is none.
    RegisterChildNodeClass(name, nodeClass);
    IXMLNodePtr element = DocumentElement();
    if (element)
        return element;
    element = Make(nodeClass ? nodeClass : ElementClass, name);
    return AppendChild(element);
}

IXMLParseErrorPtr TXMLDocument::ParseError()
{
    return IXMLParseErrorPtr(m_parseError.get());
}

IXMLNodePtr TXMLDocument::Declaration()
{
    // A declaration counts only as the very first child and with the exact lower-case name.
    IXMLNodePtr first = FirstChild();
    if (first && first->NodeType() == PROCESSING_INSTRUCTION_NODE && first->NodeName() == u"xml")
        return first;
    return nullptr;
}

WideString TXMLDocument::XmlVersion()
{
    IXMLNodePtr declaration = Declaration();
    return declaration ? TXMLProcessingInstruction::PseudoAttribute(declaration->GetNodeValue(), u"version") : WideString();
}

WideString TXMLDocument::XmlEncoding()
{
    IXMLNodePtr declaration = Declaration();
    return declaration ? TXMLProcessingInstruction::PseudoAttribute(declaration->GetNodeValue(), u"encoding") : WideString();
}

WideString TXMLDocument::XmlStandalone()
{
    IXMLNodePtr declaration = Declaration();
    return declaration ? TXMLProcessingInstruction::PseudoAttribute(declaration->GetNodeValue(), u"standalone")
                       : WideString();
}

void TXMLDocument::SetDeclaration(const WideString &version, const WideString &encoding, const WideString &standalone)
{
    // The pseudo-attributes are joined in the fixed order version, encoding, standalone, and empty
    // ones are left out. An empty version becomes 1.0, so with encoding "UTF-8" alone the data is
    // version="1.0" encoding="UTF-8".
    WideString data;
    auto add = [&](const char16_t *name, const WideString &value) {
        if (value.empty())
            return;
        if (!data.empty())
            data += u' ';
        data += name;
        data += u"=\"" + value + u"\"";
    };
    add(u"version", version.empty() ? WideString(u"1.0") : version);
    add(u"encoding", encoding);
    add(u"standalone", standalone);
    IXMLNodePtr declaration = CreateProcessingInstruction(u"xml", data);
    IXMLNodePtr old = Declaration();
    if (old)
        ReplaceChild(declaration, old);
    else
        InsertBefore(declaration, FirstChild());
}

void TXMLDocument::SetXmlVersion(const WideString &value)
{
    // The other two values are read before the old declaration is replaced, so they carry over.
    SetDeclaration(value, XmlEncoding(), XmlStandalone());
}

void TXMLDocument::SetXmlEncoding(const WideString &value)
{
    SetDeclaration(XmlVersion(), value, XmlStandalone());
}

void TXMLDocument::SetXmlStandalone(const WideString &value)
{
    SetDeclaration(XmlVersion(), XmlEncoding(), value);
}

IXMLDocumentPtr OpenXMLDocumentFile(const WideString &fileName)
{
    if (!WideFileExists(fileName))
        return nullptr;
    // The counted reference keeps the document alive during Load and frees it if Load throws. The
    // result of Load is not passed on; callers look at ParseError.
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    document->Load(fileName);
    return IXMLDocumentPtr(static_cast<IXMLDocument *>(document.get()));
}
