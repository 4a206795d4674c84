#include "skin/TSkinXmlNode.h"

#include "skin/SkinValues.h"

#include <QFile>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

struct TSkinXmlNode::Impl
{
    AnsiString name;
    std::vector<std::pair<AnsiString, AnsiString>> attributes;
    AnsiString text;
    std::vector<std::shared_ptr<Impl>> elements;
};

namespace {
std::shared_ptr<TSkinXmlNode::Impl> ReadElement(QXmlStreamReader &xml)
{
    auto node = std::make_shared<TSkinXmlNode::Impl>();
    node->name = xml.name().toString().toStdString();
    for (const QXmlStreamAttribute &a : xml.attributes())
        node->attributes.emplace_back(a.name().toString().toStdString(), a.value().toString().toStdString());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            node->elements.push_back(ReadElement(xml));
        else if (xml.isCharacters())
            node->text += xml.text().toString().toStdString();
        else if (xml.isEndElement())
            break;
    }
    return node;
}
}

TSkinXmlNode::TSkinXmlNode() = default;
TSkinXmlNode::~TSkinXmlNode() = default;
TSkinXmlNode::TSkinXmlNode(const TSkinXmlNode &other) = default;
TSkinXmlNode &TSkinXmlNode::operator=(const TSkinXmlNode &other) = default;
TSkinXmlNode::TSkinXmlNode(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TSkinXmlNode TSkinXmlNode::OpenDocumentElement(const AnsiString &fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return TSkinXmlNode();
    QXmlStreamReader xml(&file);
    std::shared_ptr<Impl> root;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            root = ReadElement(xml);
            break;
        }
    }
    if (!root || xml.hasError())
        return TSkinXmlNode();
    return TSkinXmlNode(root);
}

bool TSkinXmlNode::IsNull() const
{
    return !m_impl;
}

AnsiString TSkinXmlNode::Name() const
{
    return m_impl ? m_impl->name : AnsiString();
}

AnsiString TSkinXmlNode::Attr(const char *name) const
{
    if (m_impl)
        for (const auto &a : m_impl->attributes)
            if (SkinSameText(a.first, name))
                return a.second;
    return AnsiString();
}

AnsiString TSkinXmlNode::Text() const
{
    return m_impl ? m_impl->text : AnsiString();
}

int TSkinXmlNode::ElementCount() const
{
    return m_impl ? int(m_impl->elements.size()) : 0;
}

TSkinXmlNode TSkinXmlNode::Element(int index) const
{
    if (!m_impl || index < 0 || index >= ElementCount())
        return TSkinXmlNode();
    return TSkinXmlNode(m_impl->elements[size_t(index)]);
}

TSkinXmlNode TSkinXmlNode::FindElement(const char *name) const
{
    for (int i = 0; i < ElementCount(); ++i)
        if (SkinSameText(m_impl->elements[size_t(i)]->name, name))
            return Element(i);
    return TSkinXmlNode();
}
