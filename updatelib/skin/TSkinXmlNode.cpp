/*
 * Wraps the XML document model in small value objects. Each non-null node holds an Impl with its
 * document, its XML node and a cached list of element children; copies share the Impl, while
 * Element and FindElement create a new one. Failures give a null node, whose queries return empty
 * text or 0, so callers can go on without testing each step.
 */
#include "skin/TSkinXmlNode.h"

#include "xml/TXMLDocument.h"
#include "xml/XMLInterfaces.h"

#include <utility>
#include <vector>

struct TSkinXmlNode::Impl
{
    // Nodes do not count their document: the document must be held beside them.
    IXMLDocumentPtr document;
    // Declared after document and therefore destroyed before it, while the document still exists.
    IXMLNodePtr node;
    bool listed = false;
    std::vector<IXMLNodePtr> elements;

    const std::vector<IXMLNodePtr> &Elements()
    {
        // A flag of its own is needed because an element without children also has an empty list.
        // Comments and text between the elements are left out, so indexes count elements only.
        if (!listed) {
            listed = true;
            IXMLNodeListPtr children = node->ChildNodes();
            const int32_t count = children ? children->Length() : 0;
            for (int32_t i = 0; i < count; ++i) {
                IXMLNodePtr child = children->Item(i);
                if (child && child->NodeType() == ELEMENT_NODE)
                    elements.push_back(child);
            }
        }
        return elements;
    }
};

namespace {
AnsiString Trimmed(const AnsiString &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == AnsiString::npos)
        return AnsiString();
    // For "  ab " first is 2 and the last kept index 3, so the length is 3 - 2 + 1 = 2. The last
    // search cannot fail once the first has succeeded.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}

TSkinXmlNode::TSkinXmlNode() = default;
TSkinXmlNode::~TSkinXmlNode() = default;
TSkinXmlNode::TSkinXmlNode(const TSkinXmlNode &other) = default;
TSkinXmlNode &TSkinXmlNode::operator=(const TSkinXmlNode &other) = default;
TSkinXmlNode::TSkinXmlNode(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TSkinXmlNode TSkinXmlNode::OpenDocumentElement(const AnsiString &fileName)
{
    IXMLDocumentPtr document;
    try {
        document = OpenXMLDocumentFile(AnsiToWide(fileName));
    } catch (...) {
        // Exceptions end here: a file that cannot be opened looks like a null node to the caller.
        return TSkinXmlNode();
    }
    // A file whose text stops parsing, or that ends early, holds what was read up to there;
    // those items are kept.
    if (!document)
        return TSkinXmlNode();
    IXMLNodePtr root = document->DocumentElement();
    if (!root)
        return TSkinXmlNode();
    auto impl = std::make_shared<Impl>();
    impl->document = document;
    impl->node = root;
    return TSkinXmlNode(impl);
}

bool TSkinXmlNode::IsNull() const
{
    return !m_impl;
}

AnsiString TSkinXmlNode::Name() const
{
    return m_impl ? WideToAnsi(m_impl->node->NodeName()) : AnsiString();
}

AnsiString TSkinXmlNode::Attr(const char *name) const
{
    return m_impl ? WideToAnsi(m_impl->node->GetAttribute(AnsiToWide(name))) : AnsiString();
}

AnsiString TSkinXmlNode::Text() const
{
    return m_impl ? Trimmed(WideToAnsi(m_impl->node->GetText())) : AnsiString();
}

int TSkinXmlNode::ElementCount() const
{
    return m_impl ? int(m_impl->Elements().size()) : 0;
}

TSkinXmlNode TSkinXmlNode::Element(int index) const
{
    if (!m_impl || index < 0 || index >= ElementCount())
        return TSkinXmlNode();
    auto impl = std::make_shared<Impl>();
    impl->document = m_impl->document;
    // The ElementCount call above has already filled the list. The new Impl starts with an empty
    // cache, so keep the returned node when its children are needed repeatedly.
    impl->node = m_impl->Elements()[size_t(index)];
    return TSkinXmlNode(impl);
}

TSkinXmlNode TSkinXmlNode::FindElement(const char *name) const
{
    if (!m_impl)
        return TSkinXmlNode();
    IXMLNodePtr found = m_impl->node->ChildNodes()->FindNode(AnsiToWide(name));
    // Only the node that FindNode returns is examined; if it is not an element, no further search
    // follows.
    if (!found || found->NodeType() != ELEMENT_NODE)
        return TSkinXmlNode();
    auto impl = std::make_shared<Impl>();
    impl->document = m_impl->document;
    impl->node = found;
    return TSkinXmlNode(impl);
}
