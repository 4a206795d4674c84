/*
 * Runs path expressions of the small query language against one fixed document and compares the
 * ids of the nodes found. Ids turns a result list into a comma-separated string, so order and
 * number are checked along with identity. The table is run from the root element, and a few more
 * queries start from a nested node to show what a leading slash refers to.
 */
#include "framework/SysUtils.h"
#include "xml/TXMLDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The id attributes of the nodes found, or their values for attribute nodes.
std::string Ids(const IXMLNodeListPtr &list)
{
    // An attribute node gives its own value and an element its id. Where that is empty the node
    // name stands in, which is why the shelf element shows up as "shelf".
    std::string out;
    for (int32_t i = 0; i < list->Length(); ++i) {
        IXMLNodePtr node = list->Item(i);
        const WideString id = node->NodeType() == ATTRIBUTE_NODE ? node->GetNodeValue() : node->GetAttribute(u"id");
        out += (out.empty() ? "" : ",") + WideToAnsi(id.empty() ? node->NodeName() : id);
    }
    return out;
}

struct PathCase
{
    const char *path;
    std::string found;
};

TEST(XPathLite, SelectsByNameAttributesAndPosition)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    ASSERT_TRUE(document->LoadXML(u"<lib><book id=\"1\" lang=\"en\"><title id=\"A\"/></book>"
                                  u"<Book id=\"2\" lang=\"DE\"><title id=\"B\"/></Book><book id=\"3\"/>"
                                  u"<shelf><book id=\"4\" lang=\"en-GB\"/><q id=\"5\" v='say \"hi\"'/></shelf></lib>"));
    IXMLNodePtr lib = document->DocumentElement();
    // Positions count from zero, so book[1] is the book with id 2. Names and values compare
    // without regard to case, and a trailing star matches a prefix: EN* finds en and en-GB. An
    // element without the attribute passes the unequal test, so book 3 is found for lang!="en".
    // The form book@id gives the first match alone, and a quote inside a value is written twice.
    const PathCase cases[] = {
        {"book", "1,2,3"},
        {"book[@lang=\"de\"]", "2"},
        {"book[@lang!=\"en\"]", "2,3"},
        {"book[@lang]", "1,2"},
        {"book[!lang]", "3"},
        {"//book[@lang=\"EN*\"]", "1,4"},
        {"book[1]", "2"},
        {"book[7]", ""},
        {"book@id", "1"},
        {"book@id=\"3\"", "3"},
        {"book/title", "A,B"},
        {"*", "1,2,3,shelf"},
        {"shelf/q[@v=\"say \"\"hi\"\"\"]", "5"},
        {"/book", "1,2,3"},
        {"nothing/book", ""},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Ids(lib->SelectNodes(AnsiToWide(c.path))), c.found);
    }
    // The title inside the first book, two levels below the root element.
    IXMLNodePtr deep = lib->ChildNodes()->Item(0)->FirstChild();
    EXPECT_EQ(WideToAnsi(deep->SelectSingleNode(u"/lib/book[1]/title")->GetAttribute(u"id")), "B");
    // For SelectSingleNode the leading slash starts at the document, whose only element is lib, so
    // the path has to name lib first.
    EXPECT_FALSE(deep->SelectSingleNode(u"/book"));
    // For SelectNodes the path starts among the children of the root element, so lib is not named
    // and index 2 is the third book.
    EXPECT_EQ(Ids(deep->SelectNodes(u"/book[2]")), "3");
}

} // namespace
