#pragma once
// The few document operations the skin reader needs, over the library's XML document model:
// element children in document order, attributes by name (ignoring case; empty when missing)
// and the text content, trimmed. A node keeps its document alive.

#include "framework/SysUtils.h"

#include <memory>

class TSkinXmlNode
{
public:
    TSkinXmlNode();
    ~TSkinXmlNode();
    TSkinXmlNode(const TSkinXmlNode &other);
    TSkinXmlNode &operator=(const TSkinXmlNode &other);

    // The document element of the file, or a null node when the file does not open or parse.
    // Opened through the XML document model (OpenXMLDocumentFile).
    static TSkinXmlNode OpenDocumentElement(const AnsiString &fileName);

    bool IsNull() const;
    AnsiString Name() const;
    AnsiString Attr(const char *name) const;
    AnsiString Text() const;
    int ElementCount() const;
    TSkinXmlNode Element(int index) const;
    // The first child element of that name (ignoring case), or a null node.
    TSkinXmlNode FindElement(const char *name) const;

    struct Impl;

private:
    explicit TSkinXmlNode(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};
