/*
 * Opens XML files installed on the machine with the document model, writes them back in two
 * formats, and checks that libxml2 reads the same content from the result as from the original.
 * The comparison works on a canonical string that Canonical builds from the libxml2 tree, leaving
 * out differences the model is allowed to make. Files are gathered by a bounded folder search, and
 * those outside what the model handles are skipped before it sees them. A minimum number of
 * compared files keeps the test from passing on an empty search.
 */
#include "framework/SysUtils.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TXMLDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Appends to files and does not clear it, so results of several folders add up. A folder that
// cannot be opened adds nothing and is no error, since not all of them need be installed.
void FindXmlFiles(const std::string &folder, std::vector<std::string> &files, int depth = 0)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // Links are examined themselves and not followed, so a linked file is not read twice and a
        // link back to a parent folder cannot cause a loop.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // The starting folder has depth 0, so folders up to four levels below it are searched. A
        // file named just .xml is not taken, as the name must be longer than its ending.
        if (S_ISDIR(st.st_mode) && depth < 4)
            FindXmlFiles(path, files, depth + 1);
        else if (S_ISREG(st.st_mode) && name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 &&
                 st.st_size < 8 * 1024 * 1024)
            files.push_back(path);
    }
    ::closedir(dir);
}

std::string Trim(const std::string &text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    // Once a first character is found, a last one must exist, so the subtraction cannot go wrong.
    // For " a b" plus a line feed, begin is 1, the last is 3, and the length is 3.
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// libxml2 keeps prefix and local name apart; they are joined again as written in the source, since
// the model works with the full name.
std::string QualifiedName(const xmlNode *node)
{
    std::string name = reinterpret_cast<const char *>(node->name);
    if (node->ns && node->ns->prefix)
        name = std::string(reinterpret_cast<const char *>(node->ns->prefix)) + ":" + name;
    return name;
}

// The content as this model keeps it: white space around text does not count (the parser drops
// what leads a text and indentation may add some), and an attribute's line breaks and tabs read
// as the spaces a validating reader makes of them.
void Canonical(const xmlNode *node, std::string &out)
{
    // Collects neighbouring text and CDATA sections, so content that is merely split differently
    // between them compares as equal.
    std::string text;
    auto flushText = [&] {
        const std::string trimmed = Trim(text);
        if (!trimmed.empty())
            out += "T[" + trimmed + "]";
        text.clear();
    };
    // The argument is the first of a row of siblings, and null stands for an element without
    // content, which adds nothing.
    for (const xmlNode *child = node; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            text += reinterpret_cast<const char *>(child->content);
            break;
        case XML_ELEMENT_NODE: {
            // The gathered text has to go out before the element, or text standing in front of a
            // tag would be written after it.
            flushText();
            out += "E[" + QualifiedName(child);
            std::vector<std::string> attributes;
            // libxml2 keeps namespace declarations apart from the attributes. They are put back as
            // xmlns or xmlns:prefix, so one lost in writing shows up as a difference.
            for (const xmlNs *ns = child->nsDef; ns; ns = ns->next)
                attributes.push_back(std::string("xmlns") + (ns->prefix ? ":" + std::string((const char *)ns->prefix) : "") +
                                     "=" + (const char *)ns->href);
            for (const xmlAttr *a = child->properties; a; a = a->next) {
                // The string is allocated by libxml2 and must be released with xmlFree. An
                // attribute with an empty value can give null, which is read as an empty string.
                xmlChar *value = xmlNodeListGetString(child->doc, a->children, 1);
                std::string v = value ? reinterpret_cast<const char *>(value) : "";
                xmlFree(value);
                std::replace_if(v.begin(), v.end(), [](char c) { return c == '\n' || c == '\t' || c == '\r'; }, ' ');
                // The cast works because xmlAttr and xmlNode are laid out alike up to the ns
                // field, and QualifiedName reads nothing beyond it.
                attributes.push_back(QualifiedName(reinterpret_cast<const xmlNode *>(a)) + "=" + v);
            }
            // The order of attributes has no meaning in XML, so sorting keeps it from counting as
            // a difference.
            std::sort(attributes.begin(), attributes.end());
            for (const std::string &a : attributes)
                out += " " + a;
            out += "]{";
            Canonical(child->children, out);
            out += "}";
            break;
        }
        case XML_COMMENT_NODE:
            flushText();
            out += "C[" + Trim(reinterpret_cast<const char *>(child->content)) + "]";
            break;
        case XML_PI_NODE:
            flushText();
            out += "P[" + std::string(reinterpret_cast<const char *>(child->name)) + " " +
                   Trim(child->content ? reinterpret_cast<const char *>(child->content) : "") + "]";
            break;
        // Document types and other node kinds leave no trace, so a change in them is not detected.
        default:
            break;
        }
    }
    // Text after the last child has nothing following it to trigger the flush.
    flushText();
}

// Starts at the first node of the document, so comments and instructions around the root are
// compared too. Returns false and leaves canonical untouched when libxml2 gives no tree; network
// access is off, so nothing external is fetched.
bool ReadWithLibxml2(const std::string &bytes, std::string &canonical)
{
    xmlDoc *doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (!doc)
        return false;
    Canonical(doc->children, canonical);
    xmlFreeDoc(doc);
    return true;
}

// A file that cannot be opened gives an empty string. libxml2 refuses that as a document, so the
// test skips the file.
std::string ReadFile(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (!f)
        return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// A plain search of the bytes. A match inside a comment also counts, which costs no more than one
// skipped file.
bool UsesEntitiesOfItsOwn(const std::string &bytes)
{
    return bytes.find("<!ENTITY") != std::string::npos;
}

TEST(XmlRoundTrip, DebianXmlFilesWriteBackToWhatLibxml2ReadsAsEqual)
{
    std::vector<std::string> files;
    for (const char *folder : {"/usr/share/mime", "/usr/share/xml", "/usr/share/dbus-1", "/usr/share/polkit-1",
                               "/usr/share/fontconfig", "/etc/fonts"})
        FindXmlFiles(folder, files);
    std::sort(files.begin(), files.end());
    int compared = 0;
    for (const std::string &file : files) {
        const std::string original = ReadFile(file);
        std::string expected;
        // The model interprets no document type: files that declare their own entities are
        // beyond it, and so is what libxml2 refuses.
        if (UsesEntitiesOfItsOwn(original) || !ReadWithLibxml2(original, expected))
            continue;
        SCOPED_TRACE(file);
        // OpenXMLDocumentFile is given a path in DOS form, so the slashes are turned round.
        std::string dos = file;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        IXMLDocumentPtr document = OpenXMLDocumentFile(AnsiToWide(dos));
        ASSERT_TRUE(document);
        ASSERT_EQ(document->ParseError()->ErrorCode(), 0) << document->ParseError()->Reason() << " at line "
                                                         << document->ParseError()->Line();
        // Indenting adds white space between elements, which the trimming in Canonical evens out,
        // so both formats must equal the same expected string.
        for (uint8_t format : {xofPlain, xofIndent}) {
            TKyMemoryStream written;
            document->SaveToStream(&written, format, 65001);
            std::string actual;
            ASSERT_TRUE(ReadWithLibxml2(written.Bytes(), actual)) << "libxml2 cannot read what was written";
            ASSERT_EQ(actual, expected) << "format " << int(format);
        }
        // Reached only when both formats matched, because a failed fatal check leaves the test at
        // once.
        ++compared;
    }
    // The machine has hundreds of these; a handful means the search went wrong.
    EXPECT_GE(compared, 20);
    std::printf("round-tripped %d of %zu files\n", compared, files.size());
}

} // namespace
