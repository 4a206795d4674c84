#pragma once
// The document: the root of a tree, the factory of its nodes, and the loader and saver of its
// text. A document keeps track of every node it made; when it goes, those nodes stay valid
// for whoever still holds them but have no owner document any more.

#include "xml/TXMLNode.h"

#include <unordered_set>

class TXMLParseError;

class TXMLDocument : public TXMLNode, public virtual IXMLDocument
{
public:
    TXMLDocument();
    ~TXMLDocument() override;
    static TXMLNode *NewInstance();

    IXMLDocumentTypePtr DocumentType() override { return m_documentType; }
    IXMLNodePtr DocumentElement() override;
    void SetDocumentElement(const IXMLNodePtr &element) override;
    bool PreserveWhiteSpace() override { return m_preserveWhiteSpace; }
    void SetPreserveWhiteSpace(bool preserve) override { m_preserveWhiteSpace = preserve; }
    IXMLAttrPtr CreateAttribute(const WideString &name) override;
    IXMLNodePtr CreateCDATASection(const WideString &data) override;
    IXMLNodePtr CreateComment(const WideString &data) override;
    IXMLDocumentTypePtr CreateDocumentType(const WideString &data) override;
    IXMLNodePtr CreateDocumentFragment() override;
    IXMLNodePtr CreateElement(const WideString &tagName) override;
    IXMLNodePtr CreateEntityReference(const WideString &name) override;
    IXMLNodePtr CreateProcessingInstruction(const WideString &target, const WideString &data) override;
    IXMLNodePtr CreateTextNode(const WideString &data) override;
    bool Load(const WideString &fileName) override;
    bool LoadFromStream(TStream *stream, uint16_t codePage) override;
    void Save(const WideString &fileName, uint8_t outputFormat, uint16_t codePage) override;
    void SaveToStream(TStream *stream, uint8_t outputFormat, uint16_t codePage) override;
    bool LoadXML(const WideString &text) override;
    IXMLNodePtr DocumentElementByName(const WideString &name, TXMLNodeClass nodeClass) override;
    IXMLParseErrorPtr ParseError() override;
    WideString XmlVersion() override;
    WideString XmlEncoding() override;
    WideString XmlStandalone() override;
    void SetXmlVersion(const WideString &value) override;
    void SetXmlEncoding(const WideString &value) override;
    void SetXmlStandalone(const WideString &value) override;

    void WriteNode(TXMLTextStream &stream) override;

    // The classes the factory operations make; initially the model's own.
    TXMLNodeClass AttributeClass = nullptr;
    TXMLNodeClass CDATASectionClass = nullptr;
    TXMLNodeClass CommentClass = nullptr;
    TXMLNodeClass DocumentTypeClass = nullptr;
    TXMLNodeClass ElementClass = nullptr;
    TXMLNodeClass ProcessingInstructionClass = nullptr;
    TXMLNodeClass TextClass = nullptr;

    const AnsiString &Url() const { return m_url; }
    void RememberNode(TXMLNode *node) { m_ownedNodes.insert(node); }
    void ForgetNode(TXMLNode *node) { m_ownedNodes.erase(node); }

protected:
    TXMLDocument *Factory() override { return this; }
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;

private:
    IXMLNodePtr Make(TXMLNodeClass nodeClass, const WideString &name);
    bool Parse(TStream *stream, uint16_t codePage, bool fixedCodePage);
    IXMLNodePtr Declaration();
    void SetDeclaration(const WideString &version, const WideString &encoding, const WideString &standalone);

    IXMLDocumentTypePtr m_documentType;
    TXMLRef<TXMLParseError> m_parseError;
    bool m_preserveWhiteSpace = true;
    AnsiString m_url;
    std::unordered_set<TXMLNode *> m_ownedNodes;
};

// The document of a file, whether or not its text parsed (ParseError tells), or none when the
// file does not exist. A file that cannot be read raises.
IXMLDocumentPtr OpenXMLDocumentFile(const WideString &fileName);
