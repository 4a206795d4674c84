/*
 * Declares the contracts through which a document is built, changed, searched and written; the
 * calls are pure virtual and have their bodies in the implementing classes. Interfaces derive
 * virtually from their bases, so an object that implements several of them still holds one shared
 * base. A document makes nodes through its Create methods, the calls of IXMLNode link them into a
 * tree, and lists and maps hand out references to nodes. Text enters through the document's Load
 * methods, which answer with a bool and leave the details to ParseError, and leaves through the
 * Save methods or a node's WriteToStream.
 */
#pragma once
// The interfaces of the XML document model: nodes of each kind, the document, node lists and
// maps, the parse error and the character stream that nodes read from and write to. Objects
// are reached through these and held by TXMLRef.

#include "xml/TXMLRef.h"

#include "framework/SysUtils.h"

#include <cstdint>
#include <vector>

// The values are also positions in XMLNodeTypeNames, so ELEMENT_NODE, 1, reads there as "ELEMENT"
// and NOTATION_NODE, 12, is the last name. A value added above 12 has no name until that table and
// the bound in NodeTypeName grow with it.
typedef uint8_t TXMLNodeType;
constexpr TXMLNodeType ELEMENT_NODE = 1;
constexpr TXMLNodeType ATTRIBUTE_NODE = 2;
constexpr TXMLNodeType TEXT_NODE = 3;
constexpr TXMLNodeType CDATA_SECTION_NODE = 4;
constexpr TXMLNodeType ENTITY_REFERENCE_NODE = 5;
constexpr TXMLNodeType ENTITY_NODE = 6;
constexpr TXMLNodeType PROCESSING_INSTRUCTION_NODE = 7;
constexpr TXMLNodeType COMMENT_NODE = 8;
constexpr TXMLNodeType DOCUMENT_NODE = 9;
constexpr TXMLNodeType DOCUMENT_TYPE_NODE = 10;
constexpr TXMLNodeType DOCUMENT_FRAGMENT_NODE = 11;
constexpr TXMLNodeType NOTATION_NODE = 12;

// Output formats of the writer.
constexpr uint8_t xofPlain = 0;
constexpr uint8_t xofLineBreaks = 1;
constexpr uint8_t xofIndent = 2;

// Forward declarations are enough for the typedefs below, since naming TXMLRef<IXMLNode> does not
// instantiate it. They also let the interfaces mention each other in a circle: IXMLNode returns an
// IXMLDocumentPtr, while IXMLDocument derives from IXMLNode.
class IXMLNode;
class IXMLAttr;
class IXMLDocument;
class IXMLDocumentType;
class IXMLNodeList;
class IXMLNamedNodeMap;
class IXMLParseError;
class IXMLTextStream;
class TXMLNode;
class TXMLNodeListEnumerator;
class TStream;

// These are separate class types, so IXMLAttrPtr is not a covariant form of IXMLNodePtr although
// IXMLAttr derives from IXMLNode. An override has to repeat the exact return type its interface
// declares.
typedef TXMLRef<IXMLNode> IXMLNodePtr;
typedef TXMLRef<IXMLAttr> IXMLAttrPtr;
typedef TXMLRef<IXMLDocument> IXMLDocumentPtr;
typedef TXMLRef<IXMLDocumentType> IXMLDocumentTypePtr;
typedef TXMLRef<IXMLNodeList> IXMLNodeListPtr;
typedef TXMLRef<IXMLNamedNodeMap> IXMLNamedNodeMapPtr;
typedef TXMLRef<IXMLParseError> IXMLParseErrorPtr;
typedef TXMLRef<IXMLTextStream> IXMLTextStreamPtr;

// Makes a node of one class, not yet owned by any document.
typedef TXMLNode *(*TXMLNodeClass)();

// One interface serves nodes of every kind: child, attribute, text and path calls are all declared
// here, so a caller can make them without first finding out the kind. The derived interfaces add
// what is particular to one kind. A pure method added here must be implemented for each concrete
// node class before that class can be created again.
class IXMLNode : public virtual IXMLInterface
{
public:
    // An IID declared in a derived interface hides the one of its base, so the name before the ::
    // decides which is meant: IXMLElement::IID differs from IXMLNode::IID. A new interface needs
    // its own value, or it would answer under its base's.
    static constexpr TXMLGuid IID = {0xF4D7D3DE, 0xC6EC, 0x4191, {0x8E, 0x35, 0xF6, 0x52, 0xC2, 0x70, 0x5E, 0x81}};

    virtual IXMLNamedNodeMapPtr Attributes() = 0;
    virtual IXMLNodeListPtr ChildNodes() = 0;
    virtual IXMLNodePtr FirstChild() = 0;
    virtual IXMLNodePtr LastChild() = 0;
    virtual IXMLNodePtr NextSibling() = 0;
    virtual WideString NodeName() = 0;
    virtual TXMLNodeType NodeType() = 0;
    virtual WideString GetNodeValue() = 0;
    virtual IXMLDocumentPtr OwnerDocument() = 0;
    virtual IXMLNodePtr ParentNode() = 0;
    virtual IXMLNodePtr PreviousSibling() = 0;
    virtual void SetNodeValue(const WideString &value) = 0;
    virtual void SetParentNode(IXMLNode *parent) = 0;
    // A null reference appends.
    virtual IXMLNodePtr InsertBefore(const IXMLNodePtr &newChild, const IXMLNodePtr &refChild) = 0;
    // Both give the node taken out, or null when it was not a child.
    virtual IXMLNodePtr ReplaceChild(const IXMLNodePtr &newChild, const IXMLNodePtr &oldChild) = 0;
    virtual IXMLNodePtr RemoveChild(const IXMLNodePtr &oldChild) = 0;
    virtual IXMLNodePtr AppendChild(const IXMLNodePtr &newChild) = 0;
    virtual bool HasChildNodes() = 0;
    virtual bool IsTextElement() = 0;
    virtual IXMLNodePtr CloneNode(bool deep) = 0;
    virtual IXMLNodePtr CloneNodeTo(IXMLDocument *document, bool deep) = 0;
    // Attribute names match ignoring case; a missing attribute reads as empty.
    virtual WideString GetAttribute(const WideString &name) = 0;
    virtual void SetAttribute(const WideString &name, const WideString &value) = 0;
    virtual void RemoveAttribute(const WideString &name) = 0;
    virtual IXMLAttrPtr GetAttributeNode(const WideString &name) = 0;
    virtual IXMLAttrPtr SetAttributeNode(const IXMLAttrPtr &attribute) = 0;
    virtual IXMLAttrPtr RemoveAttributeNode(const IXMLAttrPtr &attribute) = 0;
    virtual IXMLNodeListPtr GetElementsByTagName(const WideString &name) = 0;
    virtual WideString GetText() = 0;
    virtual void SetText(const WideString &text) = 0;
    virtual WideString GetXml() = 0;
    virtual void WriteToStream(IXMLTextStream *stream) = 0;
    virtual bool IsEmpty() = 0;
    virtual IXMLNodePtr InnerNode() = 0;
    virtual IXMLNodePtr SelectSingleNode(const WideString &path) = 0;
    virtual IXMLNodeListPtr SelectNodes(const WideString &path) = 0;
    virtual WideString GetChildValue(const WideString &name) = 0;
    virtual void SetChildValue(const WideString &name, const WideString &value) = 0;
    virtual IXMLNodePtr AddChild(const WideString &name) = 0;
    virtual IXMLNodePtr ChildByName(const WideString &name) = 0;
    // Takes the same input as SetAttribute but gives the attribute node back, so a caller can go
    // on with it without a second search by name.
    virtual IXMLAttrPtr SetAttributeValue(const WideString &name, const WideString &value) = 0;

protected:
    // Being protected, this stops outside code from deleting a node through an IXMLNode pointer;
    // lifetime stays with the references.
    ~IXMLNode() = default;
};

// Shares one IXMLNode with the interface of the node's kind, so calls stay unambiguous on an
// object that has both. Because the base is virtual, a static_cast from IXMLNode down to this
// interface does not compile; the step needs a run-time lookup.
class IXMLNodeInternal : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0xCFE0CB93, 0xAA1A, 0x45AF, {0x9C, 0x0F, 0x43, 0x39, 0x61, 0x20, 0x85, 0x9A}};

    virtual void DetachFromDocument() = 0;
    virtual void ClearParent() = 0;
    // A null class removes the mapping; the child list is rebuilt on its next use.
    virtual void RegisterChildNodeClass(const WideString &name, TXMLNodeClass nodeClass) = 0;
    // The signature cannot enforce that both vectors have the same length, so callers must keep
    // names and classes equal in size and order.
    virtual void RegisterChildNodeClasses(const std::vector<WideString> &names,
                                          const std::vector<TXMLNodeClass> &classes) = 0;
    // A wrapper over one of this node's children, of the class mapped to the child's name.
    virtual IXMLNodePtr CreateBoundNode(const IXMLNodePtr &child) = 0;
    // The host comes as a bare pointer and not as a TXMLRef, so the signature promises nothing
    // about keeping it alive.
    virtual void SetBinding(TXMLNode *host) = 0;

protected:
    ~IXMLNodeInternal() = default;
};

// Adds renaming, since IXMLNode has NodeName but no setter for it. CreateElement returns an
// IXMLNodePtr, so a caller must first get from there to this interface.
class IXMLElement : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0xC858C4E1, 0xFB3F, 0x4C98, {0x8B, 0xDE, 0x67, 0x1E, 0x06, 0x0D, 0x17, 0xB9}};
    virtual void SetNodeName(const WideString &name) = 0;

protected:
    ~IXMLElement() = default;
};

// An attribute is a full node and so fits the map that Attributes returns, whose Item gives a
// plain IXMLNodePtr. GetNodeValue can be called on such an item directly, while Specified needs
// this interface.
class IXMLAttr : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0x10796B8E, 0xFBAC, 0x4ADF, {0xBD, 0xD8, 0xE4, 0xBB, 0xC5, 0xA5, 0x19, 0x6F}};
    virtual WideString Name() = 0;
    virtual bool Specified() = 0;
    virtual WideString Value() = 0;
    virtual void SetValue(const WideString &value) = 0;

protected:
    ~IXMLAttr() = default;
};

// Offsets and counts are signed, so a negative one can be passed and implementations have to deal
// with it. The first text of XMLDomMessages is worded for that case.
class IXMLCharacterData : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0x613A6538, 0xA0DC, 0x49BC, {0x8A, 0xA0, 0xD8, 0xE6, 0x11, 0x17, 0x6B, 0x86}};
    virtual WideString Data() = 0;
    virtual void SetData(const WideString &data) = 0;
    virtual int32_t Length() = 0;
    virtual void AppendData(const WideString &data) = 0;
    virtual void DeleteData(int32_t offset, int32_t count) = 0;
    virtual void InsertData(int32_t offset, const WideString &data) = 0;
    virtual void ReplaceData(int32_t offset, int32_t count, const WideString &data) = 0;
    virtual WideString SubstringData(int32_t offset, int32_t count) = 0;

protected:
    ~IXMLCharacterData() = default;
};

class IXMLText : public virtual IXMLCharacterData
{
public:
    static constexpr TXMLGuid IID = {0x0EC46ED2, 0xAB58, 0x4DC9, {0xB9, 0x64, 0x96, 0x56, 0x15, 0x24, 0x85, 0x64}};
    virtual IXMLNodePtr SplitText(int32_t offset) = 0;

protected:
    ~IXMLText() = default;
};

// Stops at IXMLCharacterData, so a comment has the editing calls but no SplitText and does not
// count as an IXMLText.
class IXMLComment : public virtual IXMLCharacterData
{
public:
    static constexpr TXMLGuid IID = {0xB094A54C, 0x039F, 0x4ED7, {0x93, 0x31, 0xF7, 0xCF, 0x5A, 0x71, 0x1E, 0xDA}};

protected:
    ~IXMLComment() = default;
};

// Code that accepts an IXMLText accepts a CDATA section too; where the two must be told apart,
// compare the node type, 4 against 3.
class IXMLCDATASection : public virtual IXMLText
{
public:
    static constexpr TXMLGuid IID = {0xCF58778D, 0x775D, 0x4299, {0x88, 0x4C, 0xF1, 0xDC, 0x61, 0x92, 0x5D, 0x54}};

protected:
    ~IXMLCDATASection() = default;
};

// The declaration is handled as one run of text: CreateDocumentType takes a single string, and
// nothing is added to IXMLText here. A test for IXMLText alone therefore lets a document type
// through as well.
class IXMLDocumentType : public virtual IXMLText
{
public:
    static constexpr TXMLGuid IID = {0xE956F945, 0xE8F6, 0x4589, {0xBF, 0x8D, 0xD4, 0xDC, 0x23, 0xDE, 0x10, 0x89}};

protected:
    ~IXMLDocumentType() = default;
};

// The target is given once, to CreateProcessingInstruction, and has no setter here; the data can
// be replaced later.
class IXMLProcessingInstruction : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0xAF449E32, 0x2615, 0x4EF7, {0x82, 0xB6, 0xB2, 0xE9, 0xDC, 0xCE, 0x9F, 0xC3}};
    virtual WideString Target() = 0;
    virtual WideString Data() = 0;
    virtual void SetData(const WideString &data) = 0;

protected:
    ~IXMLProcessingInstruction() = default;
};

class IXMLDocumentFragment : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0xA21A11BF, 0xE489, 0x4416, {0x96, 0x07, 0x17, 0x2E, 0xFA, 0x2C, 0xFE, 0x45}};

protected:
    ~IXMLDocumentFragment() = default;
};

// The document is itself a node, so the top-level nodes are its children and the tree calls work
// on it. The Create methods take no parent, so a new node still has to be placed with a call such
// as AppendChild or InsertBefore.
class IXMLDocument : public virtual IXMLNode
{
public:
    static constexpr TXMLGuid IID = {0x59A76970, 0x451C, 0x4343, {0x94, 0x7C, 0x24, 0x2E, 0xFF, 0x17, 0x41, 0x3C}};

    virtual IXMLDocumentTypePtr DocumentType() = 0;
    // The first child that is an element, none when there is none.
    virtual IXMLNodePtr DocumentElement() = 0;
    virtual void SetDocumentElement(const IXMLNodePtr &element) = 0;
    virtual bool PreserveWhiteSpace() = 0;
    virtual void SetPreserveWhiteSpace(bool preserve) = 0;
    virtual IXMLAttrPtr CreateAttribute(const WideString &name) = 0;
    virtual IXMLNodePtr CreateCDATASection(const WideString &data) = 0;
    virtual IXMLNodePtr CreateComment(const WideString &data) = 0;
    virtual IXMLDocumentTypePtr CreateDocumentType(const WideString &data) = 0;
    virtual IXMLNodePtr CreateDocumentFragment() = 0;
    virtual IXMLNodePtr CreateElement(const WideString &tagName) = 0;
    virtual IXMLNodePtr CreateEntityReference(const WideString &name) = 0;
    virtual IXMLNodePtr CreateProcessingInstruction(const WideString &target, const WideString &data) = 0;
    virtual IXMLNodePtr CreateTextNode(const WideString &data) = 0;
    // True when the text parsed; otherwise ParseError tells why.
    virtual bool Load(const WideString &fileName) = 0;
    // The code page must stay unsigned: utf-8 is 65001, above the 32767 that a signed 16-bit value
    // can hold.
    virtual bool LoadFromStream(TStream *stream, uint16_t codePage) = 0;
    // Returns nothing, unlike Load, so a caller cannot learn of a failed write from a result.
    virtual void Save(const WideString &fileName, uint8_t outputFormat, uint16_t codePage) = 0;
    virtual void SaveToStream(TStream *stream, uint8_t outputFormat, uint16_t codePage) = 0;
    virtual bool LoadXML(const WideString &text) = 0;
    virtual IXMLNodePtr DocumentElementByName(const WideString &name, TXMLNodeClass nodeClass) = 0;
    virtual IXMLParseErrorPtr ParseError() = 0;
    virtual WideString XmlVersion() = 0;
    virtual WideString XmlEncoding() = 0;
    virtual WideString XmlStandalone() = 0;
    virtual void SetXmlVersion(const WideString &value) = 0;
    virtual void SetXmlEncoding(const WideString &value) = 0;
    virtual void SetXmlStandalone(const WideString &value) = 0;

protected:
    ~IXMLDocument() = default;
};

class IXMLCustomList : public virtual IXMLInterface
{
public:
    static constexpr TXMLGuid IID = {0x6520A0BC, 0x8738, 0x4E40, {0x8C, 0xDB, 0x33, 0x71, 0x3D, 0xED, 0x32, 0xED}};

    virtual int32_t Length() = 0;
    virtual IXMLNodePtr Item(int32_t index) = 0;
    // As FindNode, but a missing node raises EXMLException.
    virtual IXMLNodePtr NodeByName(const WideString &name) = 0;
    virtual int32_t Add(const IXMLNodePtr &node) = 0;
    virtual int32_t IndexOf(const IXMLNodePtr &node) = 0;
    virtual void Insert(int32_t index, const IXMLNodePtr &node) = 0;
    virtual int32_t Remove(const IXMLNodePtr &node) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    // The first node whose name equals name ignoring case; none when missing.
    virtual IXMLNodePtr FindNode(const WideString &name) = 0;
    virtual int32_t IndexOfName(const WideString &name) = 0;
    virtual int32_t RemoveByName(const WideString &name) = 0;
    virtual TXMLRef<TXMLNodeListEnumerator> GetEnumerator() = 0;

protected:
    ~IXMLCustomList() = default;
};

class IXMLNodeList : public virtual IXMLCustomList
{
public:
    static constexpr TXMLGuid IID = {0x66AF674E, 0x4697, 0x4356, {0xAC, 0xCC, 0x42, 0x58, 0xDA, 0x13, 0x8E, 0xA1}};
    // The number is the result and the node comes back through added, so one call reports both.
    virtual int32_t AddNode(const IXMLNodePtr &node, IXMLNodePtr &added) = 0;
    // NextNode takes no position, so the list itself has to keep it, and two walks over one list
    // disturb each other. Item with an index of the caller's own avoids that.
    virtual void Reset() = 0;
    virtual IXMLNodePtr NextNode() = 0;

protected:
    ~IXMLNodeList() = default;
};

class IXMLNamedNodeMap : public virtual IXMLCustomList
{
public:
    static constexpr TXMLGuid IID = {0x87964B1D, 0xF6CC, 0x46D2, {0xA6, 0x02, 0x67, 0xE1, 0x98, 0xC8, 0xBF, 0xF5}};
    virtual IXMLNodePtr GetNamedItem(const WideString &name) = 0;
    // No name is passed, so the node's own name has to serve as the key.
    virtual IXMLNodePtr SetNamedItem(const IXMLNodePtr &node) = 0;
    virtual IXMLNodePtr RemoveNamedItem(const WideString &name) = 0;

protected:
    ~IXMLNamedNodeMap() = default;
};

class IXMLParseError : public virtual IXMLInterface
{
public:
    static constexpr TXMLGuid IID = {0x546E9AE4, 0x4E1E, 0x4014, {0xB0, 0xB8, 0x4F, 0x02, 0x4C, 0x79, 0x75, 0x44}};
    virtual int32_t ErrorCode() = 0;
    virtual int32_t FilePosition() = 0;
    virtual int32_t Line() = 0;
    virtual int32_t LinePosition() = 0;
    virtual AnsiString Reason() = 0;
    virtual WideString SourceText() = 0;
    virtual AnsiString Url() = 0;

protected:
    ~IXMLParseError() = default;
};

// One character at a time over the encoding text stream, with one character of push-back,
// line counting and a token buffer; and the writer's indentation.
class IXMLTextStream : public virtual IXMLInterface
{
public:
    virtual uint16_t CodePage() = 0;
    virtual void SetCodePage(uint16_t codePage) = 0;
    virtual uint8_t OutputFormat() = 0;
    virtual void SetOutputFormat(uint8_t format) = 0;
    virtual void IncIndent() = 0;
    virtual void DecIndent() = 0;
    virtual void WriteIndent(bool force) = 0;
    // Takes no character, so the stream has to remember the one it read last. Only one step back
    // is possible before the next read.
    virtual void PushBack() = 0;
    // Success is reported apart from the character, so no character value is needed as an end
    // mark.
    virtual bool ReadChar(char16_t &c) = 0;
    virtual bool ReadChars(WideString &text, int32_t count) = 0;
    virtual void AppendToken(char16_t c) = 0;
    virtual WideString TakeToken() = 0;
    virtual int32_t TokenLength() = 0;
    virtual void ClearToken() = 0;
    virtual bool WriteText(const WideString &text) = 0;

protected:
    ~IXMLTextStream() = default;
};
