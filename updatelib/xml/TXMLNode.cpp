/*
 * Gives all kinds of nodes their shared behaviour: tree links, attributes, cloning, parsing and
 * writing. A node holds its own data, wraps another node through m_inner, or borrows children and
 * attributes from m_host. Children are held by counted references, while parent, host and owner
 * document are raw pointers that have to be cleared by hand. Parsing alternates between
 * ReadContent, which makes the child nodes, and the ReadNode of those nodes. Changes to the tree
 * take a node from its old parent before linking it to the new one.
 */
#include "xml/TXMLNode.h"

#include "xml/EAssertionFailed.h"
#include "xml/EXMLException.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TXMLAttr.h"
#include "xml/TXMLCDATASection.h"
#include "xml/TXMLComment.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLDocumentFragment.h"
#include "xml/TXMLDocumentType.h"
#include "xml/TXMLElement.h"
#include "xml/TXMLNamedNodeMap.h"
#include "xml/TXMLNodeList.h"
#include "xml/TXMLProcessingInstruction.h"
#include "xml/TXMLText.h"
#include "xml/TXMLTextStream.h"
#include "xml/TXPathLite.h"
#include "xml/XMLLookupTables.h"
#include "xml/XMLMessages.h"

#include <algorithm>

TXMLNode::TXMLNode(TXMLNodeType nodeType, const WideString &nodeName) : m_nodeType(nodeType), m_nodeName(nodeName)
{
}

TXMLNode::~TXMLNode()
{
    // Nothing that outlives this node may keep pointing at it.
    if (m_childNodes) {
        // The list is counted and may outlive this node; with the owner cleared, a later removal
        // does not compare against a dead pointer.
        if (TXMLCustomList *list = dynamic_cast<TXMLCustomList *>(m_childNodes.get()))
            list->SetOwner(nullptr);
        for (int32_t i = 0; i < m_childNodes->Length(); ++i) {
            TXMLNode *child = From(m_childNodes->Item(i));
            // A child that has meanwhile been given another parent keeps it.
            if (child && child->m_parent == static_cast<IXMLNode *>(this))
                child->m_parent = nullptr;
        }
    }
    for (TXMLNode *bound : m_boundNodes)
        bound->m_host = nullptr;
    // The host keeps a raw pointer to this node, which has to leave its list as well.
    if (m_host) {
        auto &list = m_host->m_boundNodes;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (m_ownerDocument)
        m_ownerDocument->ForgetNode(this);
}

// Makes a node of type 0 without a name. CreateBoundNode uses it as the default wrapper, whose
// name and type then come from the wrapped node.
TXMLNode *TXMLNode::NewInstance()
{
    return new TXMLNode(0, WideString());
}

int32_t TXMLNode::QueryInterface(const TXMLGuid &iid, void **object)
{
    *object = nullptr;
    // The caller receives a counted reference, or null when the interface is not offered.
    auto offer = [&](auto *intf) {
        if (!intf)
            return false;
        intf->_AddRef();
        *object = intf;
        return true;
    };
    bool found = false;
    // The first two interfaces belong to every node; the others depend on the derived class, so
    // the dynamic cast decides.
    if (iid == IXMLNode::IID)
        found = offer(static_cast<IXMLNode *>(this));
    else if (iid == IXMLNodeInternal::IID)
        found = offer(static_cast<IXMLNodeInternal *>(this));
    else if (iid == IXMLElement::IID)
        found = offer(dynamic_cast<IXMLElement *>(this));
    else if (iid == IXMLAttr::IID)
        found = offer(dynamic_cast<IXMLAttr *>(this));
    else if (iid == IXMLCharacterData::IID)
        found = offer(dynamic_cast<IXMLCharacterData *>(this));
    else if (iid == IXMLText::IID)
        found = offer(dynamic_cast<IXMLText *>(this));
    else if (iid == IXMLComment::IID)
        found = offer(dynamic_cast<IXMLComment *>(this));
    else if (iid == IXMLCDATASection::IID)
        found = offer(dynamic_cast<IXMLCDATASection *>(this));
    else if (iid == IXMLDocumentType::IID)
        found = offer(dynamic_cast<IXMLDocumentType *>(this));
    else if (iid == IXMLProcessingInstruction::IID)
        found = offer(dynamic_cast<IXMLProcessingInstruction *>(this));
    else if (iid == IXMLDocumentFragment::IID)
        found = offer(dynamic_cast<IXMLDocumentFragment *>(this));
    else if (iid == IXMLDocument::IID)
        found = offer(dynamic_cast<IXMLDocument *>(this));
    return found ? XML_S_OK : XML_E_NOINTERFACE;
}

// Gives null for null and for an object that is not a TXMLNode, so callers have to test the result
// before touching private links.
TXMLNode *TXMLNode::From(IXMLInterface *node)
{
    return node ? dynamic_cast<TXMLNode *>(node) : nullptr;
}

void TXMLNode::AttachToDocument(TXMLDocument *document)
{
    // The link has two sides, the pointer here and the entry in the document's set. The old
    // document must forget the node before the new one remembers it; a null document just
    // detaches.
    if (m_ownerDocument == document)
        return;
    if (m_ownerDocument)
        m_ownerDocument->ForgetNode(this);
    m_ownerDocument = document;
    if (document)
        document->RememberNode(this);
}

// The document that makes new nodes for this one. TXMLDocument returns itself here, though it has
// no owner document; null tells callers to create free nodes.
TXMLDocument *TXMLNode::Factory()
{
    return m_ownerDocument;
}

IXMLNamedNodeMapPtr TXMLNode::Attributes()
{
    // The host comes before the wrapped node, and both before the node's own map, which is made on
    // first use. Callers therefore get a map in every case.
    if (m_host)
        return m_host->Attributes();
    if (m_inner)
        return m_inner->Attributes();
    if (!m_attributes)
        m_attributes = IXMLNamedNodeMapPtr(new TXMLNamedNodeMap());
    return m_attributes;
}

IXMLNodeListPtr TXMLNode::ChildNodes()
{
    if (m_host)
        return m_host->ChildNodes();
    // A list is made on first use. A stale mark forces a new one only for a node that wraps
    // another, since its children can be wrapped again; for other nodes the list is the sole
    // record of the children.
    if (!m_childNodes || (m_childListStale && m_inner)) {
        // Wrappers of the list replaced may live on; they must not point back here.
        if (m_childNodes)
            for (int32_t i = 0; i < m_childNodes->Length(); ++i)
                if (TXMLNode *old = From(m_childNodes->Item(i)))
                    if (old->m_parent == static_cast<IXMLNode *>(this))
                        old->m_parent = nullptr;
        // Someone may still hold the old list, and removing from it must no longer affect parents
        // here.
        if (TXMLCustomList *list = dynamic_cast<TXMLCustomList *>(m_childNodes.get()))
            list->SetOwner(nullptr);
        TXMLNodeList *list = new TXMLNodeList();
        list->SetOwner(this);
        m_childNodes = IXMLNodeListPtr(list);
        if (m_inner) {
            IXMLNodeListPtr inner = m_inner->ChildNodes();
            for (int32_t i = 0; i < inner->Length(); ++i) {
                // Each inner child gets a wrapper of the class registered for its name.
                IXMLNodePtr wrapper = CreateBoundNode(inner->Item(i));
                // Added directly, because AppendChild would call ChildNodes again while the list
                // may still be marked stale.
                m_childNodes->Add(wrapper);
                wrapper->SetParentNode(this);
            }
        }
    }
    m_childListStale = false;
    return m_childNodes;
}

IXMLNodePtr TXMLNode::FirstChild()
{
    IXMLNodeListPtr list = ChildNodes();
    return list->Length() > 0 ? list->Item(0) : IXMLNodePtr();
}

IXMLNodePtr TXMLNode::LastChild()
{
    IXMLNodeListPtr list = ChildNodes();
    return list->Length() > 0 ? list->Item(list->Length() - 1) : IXMLNodePtr();
}

IXMLNodePtr TXMLNode::NextSibling()
{
    if (!m_parent)
        return nullptr;
    IXMLNodeListPtr siblings = m_parent->ChildNodes();
    // The temporary counted pointer needs this node to be held by someone already; with a count of
    // zero its release would delete the node.
    const int32_t index = siblings->IndexOf(IXMLNodePtr(this));
    // A node missing from its parent's list gives -1 and so no sibling. The position is searched
    // anew on each call, so stepping through long lists this way costs more than using indexes.
    return index >= 0 && index + 1 < siblings->Length() ? siblings->Item(index + 1) : IXMLNodePtr();
}

IXMLNodePtr TXMLNode::PreviousSibling()
{
    if (!m_parent)
        return nullptr;
    IXMLNodeListPtr siblings = m_parent->ChildNodes();
    const int32_t index = siblings->IndexOf(IXMLNodePtr(this));
    // Zero is the first child and -1 is not found; neither has a previous sibling.
    return index > 0 ? siblings->Item(index - 1) : IXMLNodePtr();
}

WideString TXMLNode::NodeName()
{
    return m_inner ? m_inner->NodeName() : m_nodeName;
}

TXMLNodeType TXMLNode::NodeType()
{
    return m_inner ? m_inner->NodeType() : m_nodeType;
}

WideString TXMLNode::GetNodeValue()
{
    if (m_inner)
        return m_inner->GetNodeValue();
    // An element's value is the joined value of its direct children, without elements and
    // comments: <a>x<b>y</b>z</a> gives "xz".
    if (m_nodeType == ELEMENT_NODE) {
        WideString value;
        IXMLNodeListPtr children = ChildNodes();
        for (int32_t i = 0; i < children->Length(); ++i) {
            IXMLNodePtr child = children->Item(i);
            const TXMLNodeType type = child->NodeType();
            if (type != ELEMENT_NODE && type != COMMENT_NODE)
                value += child->GetNodeValue();
        }
        return value;
    }
    return m_nodeValue;
}

IXMLDocumentPtr TXMLNode::OwnerDocument()
{
    // A document has no owner document, not even itself.
    if (m_nodeType == DOCUMENT_NODE || !m_ownerDocument)
        return nullptr;
    return IXMLDocumentPtr(static_cast<IXMLDocument *>(m_ownerDocument));
}

IXMLNodePtr TXMLNode::ParentNode()
{
    return IXMLNodePtr(m_parent);
}

void TXMLNode::SetNodeValue(const WideString &value)
{
    if (m_inner) {
        m_inner->SetNodeValue(value);
        return;
    }
    if (m_nodeType == ELEMENT_NODE) {
        // An element with several children, or with one that is not text, refuses a value, so
        // assigning never drops child elements. SetText is the way to replace them.
        if (HasChildNodes() && !IsTextElement())
            throw EXMLException(NO_MODIFICATION_ALLOWED_ERR, xpcNodeTypeNotAllowed,
                                {WideLiteral(NodeTypeName(m_nodeType).c_str())});
        // The check above leaves a single text node as the only possible child here, and it is
        // reused.
        if (ChildNodes()->Length() == 1) {
            ChildNodes()->Item(0)->SetNodeValue(value);
            return;
        }
        TXMLDocument *document = Factory();
        IXMLNodePtr text = document ? document->CreateTextNode(value) : IXMLNodePtr(new TXMLText());
        // CreateTextNode has already stored the value; a free text node still needs it.
        if (!document)
            text->SetNodeValue(value);
        AppendChild(text);
        return;
    }
    m_nodeValue = value;
}

// Sets the link alone; the caller has to keep the parent's child list in step.
void TXMLNode::SetParentNode(IXMLNode *parent)
{
    m_parent = parent;
}

void TXMLNode::CheckNotAncestor(IXMLNode *child)
{
    // A node may not become its own descendant: the tree would hold itself.
    for (IXMLNode *p = static_cast<IXMLNode *>(this); p; p = From(p) ? From(p)->m_parent : nullptr) {
        // The walk begins at this node, so appending a node to itself is refused too.
        if (p == child)
            throw EXMLException(HIERARCHY_REQUEST_ERR, xpcMessage, {WideLiteral(XMLDomMessages[HIERARCHY_REQUEST_ERR - 1])});
    }
}

void TXMLNode::TakeChild(TXMLNode *child)
{
    // A node lives in one place: leaving its old parent first keeps both lists and the parent
    // link in agreement.
    if (child->m_parent) {
        // The old parent's list may hold the last reference to the child, and the child the last
        // path to its parent, so both are held during the move.
        IXMLNodePtr keep(child);
        IXMLNodePtr oldParent(child->m_parent);
        oldParent->ChildNodes()->Remove(keep);
        // Covers a list that has no owner set and so did not clear the link itself.
        child->m_parent = nullptr;
    }
}

IXMLNodePtr TXMLNode::AppendChild(const IXMLNodePtr &newChild)
{
    if (!newChild)
        return nullptr;
    if (newChild->NodeType() == ATTRIBUTE_NODE && NodeType() == ELEMENT_NODE)
        throw EXMLException(HIERARCHY_REQUEST_ERR, xpcNodeTypeNotAllowed, {u"ATTRIBUTE"});
    // All checks come before TakeChild, so a refused child stays where it was.
    CheckNotAncestor(newChild.get());
    if (TXMLNode *child = From(newChild))
        TakeChild(child);
    // A node that is already a child moves to the end: with a, b, c, appending a gives b, c, a.
    ChildNodes()->Add(newChild);
    newChild->SetParentNode(this);
    return newChild;
}

IXMLNodePtr TXMLNode::InsertBefore(const IXMLNodePtr &newChild, const IXMLNodePtr &refChild)
{
    if (!refChild)
        return AppendChild(newChild);
    // Checked before anything moves, so an unknown reference node leaves the tree unchanged.
    if (ChildNodes()->IndexOf(refChild) < 0)
        throw EXMLException(NOT_FOUND_ERR, xpcMessage, {u"Invalid RefChild"});
    if (!newChild)
        return nullptr;
    CheckNotAncestor(newChild.get());
    // Taking the node out first would remove the very reference node that marks the position.
    if (newChild == refChild)
        return newChild;
    if (TXMLNode *child = From(newChild))
        TakeChild(child);
    IXMLNodeListPtr list = ChildNodes();
    // The position is looked up after TakeChild, because taking a node from the same list shifts
    // it. With a, b, c, inserting a before c finds c at 1 and gives b, a, c.
    list->Insert(list->IndexOf(refChild), newChild);
    newChild->SetParentNode(this);
    return newChild;
}

IXMLNodePtr TXMLNode::ReplaceChild(const IXMLNodePtr &newChild, const IXMLNodePtr &oldChild)
{
    IXMLNodeListPtr list = ChildNodes();
    // A node that is not a child here is not an error; the null result tells the caller that
    // nothing was replaced.
    if (!oldChild || list->IndexOf(oldChild) < 0)
        return nullptr;
    if (!newChild || newChild == oldChild)
        return oldChild;
    CheckNotAncestor(newChild.get());
    if (TXMLNode *child = From(newChild))
        TakeChild(child);
    // Looked up after TakeChild, since the new child may have stood before the old one in this
    // list.
    const int32_t index = list->IndexOf(oldChild);
    // A reference of its own keeps the old node valid for the return value after the list drops
    // it.
    IXMLNodePtr old = oldChild;
    list->Insert(index, newChild);
    // The insertion pushed the old child one place on: with the old child at 2 the new one is now
    // at 2 and the old one at 3.
    list->Delete(index + 1);
    newChild->SetParentNode(this);
    if (TXMLNode *o = From(old))
        o->m_parent = nullptr;
    return old;
}

IXMLNodePtr TXMLNode::RemoveChild(const IXMLNodePtr &oldChild)
{
    IXMLNodeListPtr list = ChildNodes();
    if (!oldChild || list->IndexOf(oldChild) < 0)
        return nullptr;
    // Holds the node after the list has let go of it, so it can be returned to the caller.
    IXMLNodePtr old = oldChild;
    list->Remove(old);
    if (TXMLNode *o = From(old))
        o->m_parent = nullptr;
    return old;
}

bool TXMLNode::HasChildNodes()
{
    return ChildNodes()->Length() > 0;
}

bool TXMLNode::IsTextElement()
{
    if (NodeType() != ELEMENT_NODE)
        return false;
    // Exactly one child of type text; an element without children is not a text element.
    IXMLNodeListPtr list = ChildNodes();
    return list->Length() == 1 && list->Item(0)->NodeType() == TEXT_NODE;
}

// Kinds that can be cloned override this to make an empty node of their own class; the others end
// here.
IXMLNodePtr TXMLNode::MakeCloneFor(TXMLDocument *)
{
    throw EAssertionFailed("NYI - CloneNode");
}

void TXMLNode::CopyInto(TXMLNode *clone, TXMLDocument *document, bool deep)
{
    IXMLNodePtr keep(clone);
    clone->m_nodeName = m_nodeName;
    clone->m_nodeValue = m_nodeValue;
    // Attributes are copied even for a shallow clone; deep decides about the children alone. The
    // fields are read directly, so that a node without a map or list does not get one made.
    if (m_attributes) {
        for (int32_t i = 0; i < m_attributes->Length(); ++i)
            clone->Attributes()->Add(m_attributes->Item(i)->CloneNodeTo(document, true));
    }
    if (deep && m_childNodes) {
        for (int32_t i = 0; i < m_childNodes->Length(); ++i)
            clone->AppendChild(m_childNodes->Item(i)->CloneNodeTo(document, true));
    }
}

// The copy belongs to the same document as this node, but has no parent.
IXMLNodePtr TXMLNode::CloneNode(bool deep)
{
    return CloneNodeTo(m_ownerDocument, deep);
}

IXMLNodePtr TXMLNode::CloneNodeTo(IXMLDocument *document, bool deep)
{
    if (NodeType() == NOTATION_NODE)
        throw EXMLException("Invalid operation: cannot clone Notation node");
    // Without a document, or with one that is not a TXMLDocument, the copies are free nodes.
    TXMLDocument *target = document ? dynamic_cast<TXMLDocument *>(document) : nullptr;
    IXMLNodePtr clone = MakeCloneFor(target);
    // A document's copy owns the copies of its children.
    TXMLDocument *into = NodeType() == DOCUMENT_NODE ? dynamic_cast<TXMLDocument *>(From(clone)) : target;
    // MakeCloneFor chose the class; this fills in name, value, attributes and, if deep, the
    // children, each through its own CloneNodeTo.
    CopyInto(From(clone), into, deep);
    return clone;
}

WideString TXMLNode::GetAttribute(const WideString &name)
{
    IXMLNodePtr attribute = Attributes()->FindNode(name);
    // A missing attribute and an empty one give the same result; GetAttributeNode tells them
    // apart.
    return attribute ? attribute->GetNodeValue() : WideString();
}

void TXMLNode::SetAttribute(const WideString &name, const WideString &value)
{
    IXMLNamedNodeMapPtr map = Attributes();
    // The search ignores case, so setting "ID" where "id" exists changes that attribute and keeps
    // its spelling.
    IXMLNodePtr attribute = map->FindNode(name);
    if (!attribute) {
        TXMLDocument *document = Factory();
        attribute = document ? IXMLNodePtr(document->CreateAttribute(name)) : IXMLNodePtr(new TXMLAttr(name));
        map->Add(attribute);
    }
    attribute->SetNodeValue(value);
}

void TXMLNode::RemoveAttribute(const WideString &)
{
    throw EAssertionFailed("NYI - RemoveAttribute");
}

IXMLAttrPtr TXMLNode::GetAttributeNode(const WideString &name)
{
    return XMLSupports<IXMLAttr>(Attributes()->FindNode(name));
}

IXMLAttrPtr TXMLNode::SetAttributeNode(const IXMLAttrPtr &)
{
    return nullptr;
}

IXMLAttrPtr TXMLNode::RemoveAttributeNode(const IXMLAttrPtr &)
{
    throw EAssertionFailed("NYI - RemoveAttributeNode");
}

// Adds matching descendants in document order, a parent before its children. The search goes on
// below a match, so nested elements of the same name are all found; the starting node itself is
// not tested.
void TXMLNode::CollectElements(const WideString &name, IXMLNodeList *list)
{
    IXMLNodeListPtr children = ChildNodes();
    for (int32_t i = 0; i < children->Length(); ++i) {
        IXMLNodePtr child = children->Item(i);
        if (child->NodeType() != ELEMENT_NODE)
            continue;
        if (SameTextIgnoringCase(child->NodeName(), name))
            list->Add(child);
        if (TXMLNode *node = From(child))
            node->CollectElements(name, list);
    }
}

IXMLNodeListPtr TXMLNode::GetElementsByTagName(const WideString &name)
{
    // This list has no owner, so removing a node from it leaves the node's parent alone. It is
    // filled once and does not follow later changes to the tree.
    IXMLNodeListPtr list(new TXMLNodeList());
    CollectElements(name, list.get());
    return list;
}

WideString TXMLNode::Trim(const WideString &value)
{
    size_t begin = 0;
    size_t end = value.size();
    // Cuts control characters as well as blanks, since everything up to the space character
    // counts. A value made of these alone becomes empty.
    while (begin < end && value[begin] <= u' ')
        ++begin;
    while (end > begin && value[end - 1] <= u' ')
        --end;
    return value.substr(begin, end - begin);
}

WideString TXMLNode::GetText()
{
    const WideString value = GetNodeValue();
    TXMLDocument *document = Factory();
    // A node without a document is trimmed, as there is no setting that asks to preserve its white
    // space.
    if (document && document->PreserveWhiteSpace())
        return value;
    return Trim(value);
}

void TXMLNode::SetText(const WideString &text)
{
    IXMLNodeListPtr list = ChildNodes();
    // All children go, elements included, unlike in SetNodeValue. An empty text then leaves no
    // child instead of an empty text node.
    while (list->Length() > 0)
        RemoveChild(list->Item(list->Length() - 1));
    if (text.empty())
        return;
    TXMLDocument *document = Factory();
    IXMLNodePtr node = document ? document->CreateTextNode(text) : IXMLNodePtr(new TXMLText());
    if (!document)
        node->SetNodeValue(text);
    AppendChild(node);
}

WideString TXMLNode::GetXml()
{
    TKyMemoryStream memory;
    {
        // The scope ends the text stream before the bytes are read from memory.
        TXMLRef<TXMLTextStream> stream(new TXMLTextStream(&memory, 1, cpUtf16));
        WriteNode(*stream);
    }
    const std::string &bytes = memory.Bytes();
    // Past the UTF-16 mark.
    WideString text;
    // Each pair is put together with the low byte first: 0x41 and 0x00 give "A". Starting at 2
    // skips the mark, and the condition ignores a single byte left at the end.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return text;
}

void TXMLNode::WriteToStream(IXMLTextStream *stream)
{
    // A stream of another class is ignored without an error.
    if (TXMLTextStream *s = dynamic_cast<TXMLTextStream *>(stream))
        WriteNode(*s);
}

bool TXMLNode::IsEmpty()
{
    // Looks at children and attributes, not at the node's own value.
    return ChildNodes()->Length() == 0 && Attributes()->Length() == 0;
}

IXMLNodePtr TXMLNode::SelectSingleNode(const WideString &path)
{
    return TXPathLite::SelectSingleNode(this, path);
}

IXMLNodeListPtr TXMLNode::SelectNodes(const WideString &path)
{
    return TXPathLite::SelectNodes(this, path);
}

WideString TXMLNode::GetChildValue(const WideString &name)
{
    IXMLNodePtr child = ChildNodes()->FindNode(name);
    // A missing child reads as an empty string and is not created, in contrast to ChildByName.
    return child ? child->GetNodeValue() : WideString();
}

void TXMLNode::SetChildValue(const WideString &name, const WideString &value)
{
    // Takes the first child of that name, ignoring case, so repeated calls update one child
    // instead of adding more.
    IXMLNodePtr child = ChildNodes()->FindNode(name);
    if (!child)
        child = AddChild(name);
    child->SetNodeValue(value);
}

IXMLNodePtr TXMLNode::AddChild(const WideString &name)
{
    TXMLDocument *document = Factory();
    IXMLNodePtr element = document ? document->CreateElement(name) : IXMLNodePtr(new TXMLElement(name));
    return AppendChild(element);
}

IXMLNodePtr TXMLNode::ChildByName(const WideString &name)
{
    IXMLNodePtr child = ChildNodes()->FindNode(name);
    return child ? child : AddChild(name);
}

IXMLAttrPtr TXMLNode::SetAttributeValue(const WideString &name, const WideString &value)
{
    IXMLNamedNodeMapPtr map = Attributes();
    IXMLNodePtr attribute = map->FindNode(name);
    if (!attribute) {
        TXMLDocument *document = Factory();
        attribute = document ? IXMLNodePtr(document->CreateAttribute(name)) : IXMLNodePtr(new TXMLAttr(name));
        map->Add(attribute);
    }
    // An empty value still makes a missing attribute but does not clear an existing one: "5" stays
    // "5". SetAttribute does store an empty value.
    if (!value.empty())
        attribute->SetNodeValue(value);
    return XMLSupports<IXMLAttr>(attribute);
}

void TXMLNode::DetachFromDocument()
{
    // A document keeps itself as it is and passes the call on to its contents.
    if (m_nodeType != DOCUMENT_NODE)
        AttachToDocument(nullptr);
    // The fields are used directly, so that detaching does not build maps or lists just to walk
    // them.
    if (m_attributes)
        for (int32_t i = 0; i < m_attributes->Length(); ++i)
            if (TXMLNode *a = From(m_attributes->Item(i)))
                a->DetachFromDocument();
    if (m_childNodes)
        for (int32_t i = 0; i < m_childNodes->Length(); ++i)
            if (TXMLNode *c = From(m_childNodes->Item(i)))
                c->DetachFromDocument();
}

void TXMLNode::RegisterChildNodeClass(const WideString &name, TXMLNodeClass nodeClass)
{
    // Names are compared exactly here, unlike the lookups in node lists.
    auto it = std::find_if(m_childClasses.begin(), m_childClasses.end(),
                           [&](const std::pair<WideString, TXMLNodeClass> &e) { return e.first == name; });
    if (it != m_childClasses.end()) {
        // A null class removes the entry, and the name goes back to the plain wrapper.
        if (nodeClass)
            it->second = nodeClass;
        else
            m_childClasses.erase(it);
    } else if (nodeClass) {
        m_childClasses.emplace_back(name, nodeClass);
    }
    // Makes a wrapping node build its child list anew on the next ChildNodes call, so wrappers
    // handed out earlier lose their parent.
    m_childListStale = true;
}

void TXMLNode::RegisterChildNodeClasses(const std::vector<WideString> &names, const std::vector<TXMLNodeClass> &classes)
{
    // Tested before the first registration, so a mismatch changes nothing.
    if (names.size() != classes.size())
        throw EXMLException("The arrays of names and node classes differ in length");
    for (size_t i = 0; i < names.size(); ++i)
        RegisterChildNodeClass(names[i], classes[i]);
}

TXMLNodeClass TXMLNode::ChildNodeClass(const WideString &name) const
{
    for (const auto &entry : m_childClasses)
        if (entry.first == name)
            return entry.second;
    return nullptr;
}

// Makes the wrapper but neither lists it nor gives it a parent; ChildNodes does both.
IXMLNodePtr TXMLNode::CreateBoundNode(const IXMLNodePtr &child)
{
    TXMLNodeClass nodeClass = ChildNodeClass(child->NodeName());
    IXMLNodePtr wrapper(nodeClass ? nodeClass() : NewInstance());
    TXMLNode *node = From(wrapper);
    node->m_inner = child;
    // Gives the wrapper a factory, so that children and attributes added to it are made by the
    // document.
    node->AttachToDocument(m_ownerDocument);
    return wrapper;
}

void TXMLNode::SetBinding(TXMLNode *host)
{
    // A node that ends up delegating to itself would never answer.
    for (TXMLNode *h = host; h; h = h->m_host)
        if (h == this)
            throw EXMLException(HIERARCHY_REQUEST_ERR, xpcMessage, {WideLiteral(XMLDomMessages[HIERARCHY_REQUEST_ERR - 1])});
    // Comes after the loop check, so a refused host leaves the present binding intact.
    if (m_host) {
        auto &list = m_host->m_boundNodes;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_host = host;
    // The entry lets the host clear m_host when it is destroyed; a null host ends the binding.
    if (host)
        host->m_boundNodes.push_back(this);
}

// --- reading -----------------------------------------------------------------------------

void TXMLNode::ReadNode(TXMLTextStream &)
{
}

namespace {
[[noreturn]] void ParseError(int parseCode, const std::vector<WideString> &values = {})
{
    throw EXMLException(INVALID_CHARACTER_ERR, parseCode, values);
}

// The names of the elements still open around parent, outermost first.
WideString OpenTags(IXMLNode *parent)
{
    std::vector<WideString> names;
    // The walk collects the innermost name first and stops at the document, so the names are
    // joined in reverse: for c inside b inside a the text is "a, b, c".
    for (IXMLNodePtr node(parent); node && node->NodeType() == ELEMENT_NODE; node = node->ParentNode())
        names.push_back(node->NodeName());
    WideString text;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!text.empty())
            text += u", ";
        text += *it;
    }
    return text;
}
}

void TXMLNode::ReadContent(TXMLTextStream &stream, TXMLNode *parent)
{
    TXMLDocument *document = parent->Factory();
    // State 0 is between nodes, 1 follows "<", 2 collects an end tag's name and 3 follows "<!".
    // The function returns at the parent's end tag, or at the end of the input when the parent is
    // not an element.
    int state = 0;
    char16_t c = 0;
    for (;;) {
        if (!stream.ReadChar(c)) {
            // A document may end anywhere between nodes; an element must be closed, and so
            // must markup that was begun.
            if (state == 1)
                ParseError(xpcUnexpectedEof);
            if (state == 2)
                ParseError(xpcEndTagNotClosed);
            if (state == 3)
                ParseError(xpcDeclarationNotClosed);
            if (parent->NodeType() == ELEMENT_NODE)
                ParseError(xpcTagsNotClosed, {OpenTags(parent)});
            return;
        }
        switch (state) {
        case 0:
            if (c == u'<') {
                state = 1;
            } else if (!IsXmlWhiteSpace(c)) {
                // The character belongs to the text, so it is pushed back for the text node to
                // read. White space between nodes does not start a text node.
                stream.PushBack();
                IXMLNodePtr text(document->CreateTextNode(WideString()));
                // Nodes are appended before they are read, so that their parents are known during
                // reading; OpenTags depends on this to name all open elements.
                parent->AppendChild(text);
                From(text)->ReadNode(stream);
            }
            break;
        case 1:
            if (IsXmlWhiteSpace(c))
                break;
            if (c == u'!') {
                state = 3;
            } else if (c == u'/') {
                state = 2;
                stream.ClearToken();
            } else if (c == u'?') {
                IXMLNodePtr pi(document->CreateProcessingInstruction(WideString(), WideString()));
                parent->AppendChild(pi);
                From(pi)->ReadNode(stream);
                state = 0;
            } else {
                if (!(IsXmlLetter(c) || c == u'_'))
                    ParseError(xpcBadStartNameChar);
                // ReadNode of an element expects the first character of the name in the token, so
                // anything left there has to go first.
                stream.ClearToken();
                stream.AppendToken(c);
                IXMLNodePtr element(document->CreateElement(WideString()));
                parent->AppendChild(element);
                // For an element with contents this call comes back after the end tag, because
                // ReadNode runs ReadContent for the new element; state 0 then looks for the next
                // sibling.
                From(element)->ReadNode(stream);
                state = 0;
            }
            break;
        case 2:
            if (c != u'>') {
                stream.AppendToken(c);
                break;
            }
            {
                // White space may stand before the ">" of an end tag.
                const WideString tag = Trim(stream.TakeToken());
                const WideString name = parent->NodeName();
                // The comparison respects case, so </A> does not close <a>. An end tag at the top
                // level fails as well, being compared with the document's own name.
                if (tag != name)
                    throw EXMLException(HIERARCHY_REQUEST_ERR, xpcEndTagMismatch, {tag, name});
                return;
            }
        case 3:
            if (c == u'-') {
                char16_t next = 0;
                if (!stream.ReadChar(next))
                    ParseError(xpcDeclarationNotClosed);
                if (next != u'-')
                    throw Exception(StrFormat("Invalid node %s", WideToAnsi(WideString(u"<!-") + next).c_str()));
                IXMLNodePtr comment(document->CreateComment(WideString()));
                parent->AppendChild(comment);
                From(comment)->ReadNode(stream);
                state = 0;
            } else if (c == u'D') {
                WideString rest;
                // The "D" has been consumed, so six more characters complete the word.
                if (stream.ReadChars(rest, 6) && rest == u"OCTYPE") {
                    // This also makes the node the document's DocumentType.
                    IXMLDocumentTypePtr doctype = document->CreateDocumentType(WideString());
                    IXMLNodePtr node(doctype);
                    parent->AppendChild(node);
                    From(node)->ReadNode(stream);
                    state = 0;
                }
            } else if (c == u'[') {
                WideString rest;
                // The first bracket has been consumed; the rest of the opening mark is six
                // characters.
                if (stream.ReadChars(rest, 6) && rest == u"CDATA[") {
                    IXMLNodePtr cdata(document->CreateCDATASection(WideString()));
                    parent->AppendChild(cdata);
                    From(cdata)->ReadNode(stream);
                    state = 0;
                }
            }
            break;
        }
    }
}

WideString TXMLNode::ReadReference(TXMLTextStream &stream)
{
    // A reference cut off by the end of the text stands for a space.
    const WideString cutOff = u" ";
    char16_t c = 0;
    // The "&" has been read already. The result is the text the reference stands for, and the
    // stream is left after the semicolon.
    if (!stream.ReadChar(c))
        return cutOff;
    if (IsXmlWhiteSpace(c))
        ParseError(xpcUnexpectedWhiteSpace);
    if (c == u'#') {
        if (!stream.ReadChar(c))
            return cutOff;
        if (IsXmlWhiteSpace(c))
            ParseError(xpcUnexpectedWhiteSpace);
        uint32_t value = 0;
        if (c >= u'0' && c <= u'9') {
            value = c - u'0';
            for (;;) {
                if (!stream.ReadChar(c))
                    return cutOff;
                if (c == u';')
                    break;
                if (IsXmlWhiteSpace(c))
                    ParseError(xpcUnexpectedWhiteSpace);
                if (c < u'0' || c > u'9')
                    ParseError(xpcBadDecimalDigit);
                // For "65" the value goes from 6 to 6 * 10 + 5 = 65, which is "A".
                value = value * 10 + uint32_t(c - u'0');
                // Tested after every digit, so the value stays far below the 32-bit limit however
                // many digits follow.
                if (value >= 0x110000)
                    ParseError(xpcBadUnicodeChar);
            }
        } else if (c == u'x') {
            for (;;) {
                if (!stream.ReadChar(c))
                    return cutOff;
                if (c == u';')
                    break;
                if (IsXmlWhiteSpace(c))
                    ParseError(xpcUnexpectedWhiteSpace);
                uint32_t digit;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                else if (c >= u'a' && c <= u'f')
                    digit = c - u'a' + 10;
                else
                    ParseError(xpcBadHexDigit);
                // For "41" the value goes from 4 to 4 * 16 + 1 = 65.
                value = value * 16 + digit;
                if (value >= 0x110000)
                    ParseError(xpcBadUnicodeChar);
            }
            // IsXmlChar takes a single 16-bit unit, so larger values are not passed to it, where
            // the cast would cut them.
            if (value <= 0xFFFF ? !IsXmlChar(char16_t(value)) : false)
                ParseError(xpcBadUnicodeChar);
        } else {
            ParseError(xpcBadCharInEntityRef);
        }
        // Characters beyond the 16-bit range become their surrogate pair.
        if (value > 0xFFFF) {
            // For 0x1F600 the remainder is 0xF600; its upper bits give 0xD800 + 0x3D = 0xD83D and
            // its lower ten bits 0xDC00 + 0x200 = 0xDE00.
            value -= 0x10000;
            return WideString{char16_t(0xD800 + (value >> 10)), char16_t(0xDC00 + (value & 0x3FF))};
        }
        return WideString(1, char16_t(value));
    }
    if (!IsXmlNameStart(c))
        ParseError(xpcBadStartNameChar);
    // The name is collected in the stream's shared token, so a caller cannot keep text of its own
    // there across this call.
    stream.ClearToken();
    stream.AppendToken(c);
    for (;;) {
        if (!stream.ReadChar(c))
            return cutOff;
        if (c == u';')
            break;
        if (!IsXmlNameChar(c))
            ParseError(xpcMissingSemicolon);
        stream.AppendToken(c);
    }
    const WideString name = stream.TakeToken();
    char16_t value = 0;
    // A name the lookup does not know is an error, reported with that name; it is not passed
    // through as text.
    if (!LookupNamedReference(name, value))
        ParseError(xpcUndefinedEntity, {name});
    return WideString(1, value);
}

// --- writing -----------------------------------------------------------------------------

WideString TXMLNode::Escape(const WideString &value, bool text)
{
    WideString out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        switch (c) {
        case u'\r':
        case u'\n':
            // A pair of different break characters counts as one break, while two equal ones count
            // as two: "\r\n" gives one reference and "\n\n" gives two.
            if (i + 1 < value.size() && (value[i + 1] == u'\r' || value[i + 1] == u'\n') && value[i + 1] != c)
                ++i;
            out += u"&#10;";
            break;
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\'':
            // Attribute values are written between double quotes, so an apostrophe can stay as it
            // is there.
            if (text)
                out += u"&apos;";
            else
                out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

void TXMLNode::WriteChildren(TXMLTextStream &stream)
{
    // The children are written one level deeper. Every increase needs its decrease, or all later
    // lines would shift.
    stream.IncIndent();
    IXMLNodeListPtr children = ChildNodes();
    for (int32_t i = 0; i < children->Length(); ++i) {
        if (TXMLNode *child = From(children->Item(i)))
            child->WriteNode(stream);
    }
    stream.DecIndent();
}

// A kind without markup of its own, such as a document fragment, is written as just its children.
void TXMLNode::WriteNode(TXMLTextStream &stream)
{
    WriteChildren(stream);
}
