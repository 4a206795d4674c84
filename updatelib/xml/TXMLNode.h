#pragma once
// The node of the document model. Every kind derives from it; it holds the child list, the
// attribute map and the links to its parent and document (neither of which it counts), and it
// knows how to read its kind from the character stream and write it back.

#include "xml/TXMLInterfacedObject.h"
#include "xml/XMLInterfaces.h"

#include <utility>
#include <vector>

class TXMLDocument;
class TXMLTextStream;

class TXMLNode : public TXMLInterfacedObject, public virtual IXMLNodeInternal
{
public:
    TXMLNode(TXMLNodeType nodeType, const WideString &nodeName);
    ~TXMLNode() override;
    // A plain node; as a wrapper it takes its name, type and value from the node it wraps.
    static TXMLNode *NewInstance();

    int32_t QueryInterface(const TXMLGuid &iid, void **object) override;

    IXMLNamedNodeMapPtr Attributes() override;
    IXMLNodeListPtr ChildNodes() override;
    IXMLNodePtr FirstChild() override;
    IXMLNodePtr LastChild() override;
    IXMLNodePtr NextSibling() override;
    WideString NodeName() override;
    TXMLNodeType NodeType() override;
    WideString GetNodeValue() override;
    IXMLDocumentPtr OwnerDocument() override;
    IXMLNodePtr ParentNode() override;
    IXMLNodePtr PreviousSibling() override;
    void SetNodeValue(const WideString &value) override;
    void SetParentNode(IXMLNode *parent) override;
    IXMLNodePtr InsertBefore(const IXMLNodePtr &newChild, const IXMLNodePtr &refChild) override;
    IXMLNodePtr ReplaceChild(const IXMLNodePtr &newChild, const IXMLNodePtr &oldChild) override;
    IXMLNodePtr RemoveChild(const IXMLNodePtr &oldChild) override;
    IXMLNodePtr AppendChild(const IXMLNodePtr &newChild) override;
    bool HasChildNodes() override;
    bool IsTextElement() override;
    IXMLNodePtr CloneNode(bool deep) override;
    IXMLNodePtr CloneNodeTo(IXMLDocument *document, bool deep) override;
    WideString GetAttribute(const WideString &name) override;
    void SetAttribute(const WideString &name, const WideString &value) override;
    void RemoveAttribute(const WideString &name) override;
    IXMLAttrPtr GetAttributeNode(const WideString &name) override;
    IXMLAttrPtr SetAttributeNode(const IXMLAttrPtr &attribute) override;
    IXMLAttrPtr RemoveAttributeNode(const IXMLAttrPtr &attribute) override;
    IXMLNodeListPtr GetElementsByTagName(const WideString &name) override;
    WideString GetText() override;
    void SetText(const WideString &text) override;
    WideString GetXml() override;
    void WriteToStream(IXMLTextStream *stream) override;
    bool IsEmpty() override;
    IXMLNodePtr InnerNode() override { return m_inner; }
    IXMLNodePtr SelectSingleNode(const WideString &path) override;
    IXMLNodeListPtr SelectNodes(const WideString &path) override;
    WideString GetChildValue(const WideString &name) override;
    void SetChildValue(const WideString &name, const WideString &value) override;
    IXMLNodePtr AddChild(const WideString &name) override;
    IXMLNodePtr ChildByName(const WideString &name) override;
    IXMLAttrPtr SetAttributeValue(const WideString &name, const WideString &value) override;

    void DetachFromDocument() override;
    void ClearParent() override { m_parent = nullptr; }
    void RegisterChildNodeClass(const WideString &name, TXMLNodeClass nodeClass) override;
    void RegisterChildNodeClasses(const std::vector<WideString> &names,
                                  const std::vector<TXMLNodeClass> &classes) override;
    IXMLNodePtr CreateBoundNode(const IXMLNodePtr &child) override;
    void SetBinding(TXMLNode *host) override;

    // The node object behind an interface of the model, null for a foreign one.
    static TXMLNode *From(IXMLInterface *node);
    static TXMLNode *From(const IXMLNodePtr &node) { return From(node.get()); }

    TXMLDocument *OwnerDocumentObject() const { return m_ownerDocument; }
    // Records the document that made the node; the document forgets it when either goes.
    void AttachToDocument(TXMLDocument *document);
    void ForgetDocument() { m_ownerDocument = nullptr; }
    void SetInner(const IXMLNodePtr &inner) { m_inner = inner; }
    // The name as stored, for the factory.
    void SetRawNodeName(const WideString &name) { m_nodeName = name; }
    TXMLNodeClass ChildNodeClass(const WideString &name) const;

    // Reads the node's own text; the content parser has taken what introduced it.
    virtual void ReadNode(TXMLTextStream &stream);
    virtual void WriteNode(TXMLTextStream &stream);
    // The content of a parent node up to its end tag, or the whole text for a document.
    static void ReadContent(TXMLTextStream &stream, TXMLNode *parent);
    // A character or entity reference after "&".
    static WideString ReadReference(TXMLTextStream &stream);
    static WideString Escape(const WideString &value, bool text);
    static WideString Trim(const WideString &value);

protected:
    // The document that creates nodes for this one: itself, or its owner.
    virtual TXMLDocument *Factory();
    void WriteChildren(TXMLTextStream &stream);
    virtual IXMLNodePtr MakeCloneFor(TXMLDocument *document);
    void CopyInto(TXMLNode *clone, TXMLDocument *document, bool deep);
    void TakeChild(TXMLNode *child);
    void CheckNotAncestor(IXMLNode *child);
    void CollectElements(const WideString &name, IXMLNodeList *list);

    IXMLNodePtr m_inner;
    TXMLDocument *m_ownerDocument = nullptr;
    TXMLNodeType m_nodeType;
    IXMLNamedNodeMapPtr m_attributes;
    IXMLNodeListPtr m_childNodes;
    IXMLNode *m_parent = nullptr;
    WideString m_nodeName;
    WideString m_nodeValue;
    bool m_childListStale = false;
    TXMLNode *m_host = nullptr;
    // Nodes whose Host is this one; their Host is cleared when this node goes.
    std::vector<TXMLNode *> m_boundNodes;
    std::vector<std::pair<WideString, TXMLNodeClass>> m_childClasses;
};
