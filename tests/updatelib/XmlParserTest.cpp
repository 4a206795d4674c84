/*
 * Feeds literal documents to the parser and compares either the error it reports or the tree it
 * builds. Shape flattens a tree to one line, which lets most tests be tables of a name, an input
 * and an expected string. A malformed document normally makes LoadXML return false with the
 * details in ParseError, while what was read up to that point stays in the document. Text enters
 * in two ways: LoadXML takes wide strings and ignores the declared encoding, whereas
 * LoadFromStream takes bytes and may change encoding at the declaration.
 */
#include "framework/Exception.h"
#include "framework/SysUtils.h"
#include "xml/TKyTextStream.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TXMLDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

WideString W(const std::string &text)
{
    return AnsiToWide(text);
}

std::string A(const WideString &text)
{
    return WideToAnsi(text);
}

// Builds input that is too long to write out; zero times gives an empty string.
std::string Repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The tree as one line: elements as name(attributes){children}, other nodes as #kind=value.
std::string Shape(const IXMLNodePtr &node)
{
    // An element a with attribute v=1 and the text x gives "a(v=1){#text=x}". Parentheses and
    // braces appear only when there are attributes or children, so an empty element is its bare
    // name.
    std::string out;
    IXMLNodeListPtr list = node->ChildNodes();
    for (int32_t i = 0; i < list->Length(); ++i) {
        IXMLNodePtr child = list->Item(i);
        if (i > 0)
            out += " ";
        // Nodes other than elements end here: their value is printed, and they are not searched
        // for attributes or children.
        if (child->NodeType() != ELEMENT_NODE) {
            out += A(child->NodeName()) + "=" + A(child->GetNodeValue());
            continue;
        }
        out += A(child->NodeName());
        IXMLNamedNodeMapPtr attributes = child->Attributes();
        if (attributes->Length() > 0) {
            out += "(";
            for (int32_t k = 0; k < attributes->Length(); ++k)
                out += (k ? "," : "") + A(attributes->Item(k)->NodeName()) + "=" + A(attributes->Item(k)->GetNodeValue());
            out += ")";
        }
        if (child->HasChildNodes())
            out += "{" + Shape(child) + "}";
    }
    return out;
}

// A malformed document with the error code and reason expected for it.
struct BrokenCase
{
    const char *name;
    std::string text;
    int code;
    // The message template before anything is filled in, so placeholders remain in the expected
    // text.
    std::string reason;
};

TEST(XmlParser, ReportsTheCodeOfEachMalformedDocument)
{
    // Neighbouring rows often differ by one character that moves the error to another code: a
    // space in a decimal reference gives 24, a letter there gives 34. The 600 open elements must
    // stop at the nesting limit with 23; without that limit they would end as unclosed tags with
    // 41.
    const BrokenCase cases[] = {
        {"attribute without equals sign", "<a b c=\"1\"/>", 4, "Missing equals sign between attribute and attribute value."},
        {"attribute value without quotes", "<a b=1/>", 7, "A string literal was expected, but no opening quote character was found."},
        {"element name starting with a digit", "<1a/>", 9, "A name started with an invalid character."},
        {"attribute name starting with a digit", "<a 1=\"x\"/>", 9, "A name started with an invalid character."},
        {"entity name starting with a digit", "<a>&1;</a>", 9, "A name started with an invalid character."},
        {"bad character in an element name", "<a$/>", 10, "A name contained an invalid character."},
        {"bad character in an attribute name", "<a b$=\"1\"/>", 10, "A name contained an invalid character."},
        {"bad character in a target", "<?p$ x?><a/>", 10, "A name contained an invalid character."},
        {"control character in instruction data", "<?p \x01?><a/>", 10, "A name contained an invalid character."},
        {"less-than in an attribute value", "<a b=\"<\"/>", 11, "The character \"<\" cannot be used in an attribute value."},
        {"slash not followed by greater-than", "<a/x>", 15, "The character \">\" was expected."},
        {"entity name without semicolon", "<a>&am#;</a>", 18, "A semi colon character was expected."},
        {"capital X in a hexadecimal reference", "<a>&#X41;</a>", 19, "An invalid character was found inside an entity reference."},
        {"letter after #", "<a>&#y;</a>", 19, "An invalid character was found inside an entity reference."},
        {"nesting beyond the limit", Repeat("<a>", 600),
         23, "Internal error: %s"},
        {"white space after ampersand", "<a>& amp;</a>", 24, "Whitespace is not allowed at this location."},
        {"white space inside a number", "<a>&#6 5;</a>", 24, "Whitespace is not allowed at this location."},
        {"white space between slash and greater-than", "<a/ >", 24, "Whitespace is not allowed at this location."},
        {"letter in a decimal reference", "<a>&#6a;</a>", 34, "Invalid character for decimal digit."},
        {"letter in a hexadecimal reference", "<a>&#x4g;</a>", 35, "Invalid character for hexadecimal digit."},
        {"reference beyond Unicode", "<a>&#x110000;</a>", 36, "Invalid Unicode character value for this platform."},
        {"reference to a non-character", "<a>&#xFFFE;</a>", 36, "Invalid Unicode character value for this platform."},
        {"decimal reference beyond Unicode", "<a>&#99999999999;</a>", 36, "Invalid Unicode character value for this platform."},
        {"elements left open", "<a><b>text", 41, "The following tags were not closed: %s."},
        {"end after less-than", "<a/><", 47, "Unexpected end of file."},
        {"instruction left open", "<?pi data", 51, "Processing instruction was not closed."},
        {"start tag cut off", "<a b=\"1\"", 52, "Element was not closed."},
        {"end tag cut off", "<a></a", 53, "End element was missing the character \">\"."},
        {"attribute value cut off", "<a b=\"1", 54, "A string literal was not closed."},
        {"comment left open", "<a><!-- x</a>", 55, "A comment was not closed."},
        {"document type left open", "<!DOCTYPE a [ <!ENTITY x \">\"> ", 56, "A declaration was not closed."},
        {"unknown markup declaration to the end", "<!x <a/>", 56, "A declaration was not closed."},
        {"CDATA section left open", "<a><![CDATA[x]]</a>", 58, "A CDATA section was not closed."},
        {"end tag of another element", "<a></b>", 67, "End tag %s does not match the start tag %s."},
        {"end tag at the top level", "</a>", 67, "End tag %s does not match the start tag %s."},
        {"unknown entity", "<a>&foo;</a>", 91, "Reference to undefined entity %s."},
        {"entities declared to expand are not followed",
         "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>", 91,
         "Reference to undefined entity %s."},
    };
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row keeps the error and the partial tree of one case out of the
        // next.
        TXMLRef<TXMLDocument> document(new TXMLDocument());
        EXPECT_FALSE(document->LoadXML(W(c.text)));
        EXPECT_EQ(document->ParseError()->ErrorCode(), c.code);
        EXPECT_EQ(document->ParseError()->Reason(), c.reason);
    }
}

TEST(XmlParser, PlacesTheErrorOnItsLine)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    // The end tag c on the third line meets the open element b. Line and position count from 1,
    // and position 6 is the greater-than sign: two spaces, then the four characters of the tag.
    ASSERT_FALSE(document->LoadXML(u"<a>\n  <b x=\"1\">\n  </c>\n</a>"));
    IXMLParseErrorPtr error = document->ParseError();
    EXPECT_EQ(error->ErrorCode(), 67);
    EXPECT_EQ(error->Line(), 3);
    EXPECT_EQ(error->LinePosition(), 6);
    EXPECT_EQ(A(error->SourceText()), "  </c>");
    // What was read before the error stays.
    EXPECT_EQ(Shape(IXMLNodePtr(document.get())), "a{b(x=1)}");
}

// This malformed input leaves by a different road: LoadXML throws an exception where other errors
// make it return false, so a caller that tests only the result would not catch it.
TEST(XmlParser, AnIncompleteCommentOpenerIsNoParseError)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    try {
        document->LoadXML(u"<a><!-x--></a>");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        // The message quotes the markup as far as it was read, up to the first character that does
        // not fit.
        EXPECT_EQ(e.Message(), "Invalid node <!-x");
    }
}

// A well-formed or tolerated document with the tree it must give, in the notation of Shape.
struct ShapeCase
{
    const char *name;
    std::string text;
    std::string shape;
};

TEST(XmlParser, ReadsEveryNodeKind)
{
    // Several rows fix behaviour that a strict XML parser does not share. Entity names ignore
    // case, so both spellings of agrave give the capital letter. A second attribute differing only
    // in case replaces the first, value and spelling both. A comment ends at its first double
    // hyphen, and its remaining text is dropped.
    const ShapeCase cases[] = {
        {"hexadecimal and decimal references", "<a>&#x41;&#65;</a>", "a{#text=AA}"},
        {"named references ignore case", "<a>&AMP;&Agrave;&agrave;&apos;</a>", "a{#text=&\xC3\x80\xC3\x80'}"},
        {"a reference beyond 16 bits", "<a>&#x1F600;&#128512;</a>", "a{#text=\xF0\x9F\x98\x80\xF0\x9F\x98\x80}"},
        {"references in attributes", "<a v=\"&lt;&#x3e;&quot;\" w='\"'/>", "a(v=<>\",w=\")"},
        {"attribute line break is kept", "<a v=\"1\n2\"/>", "a(v=1\n2)"},
        {"duplicate attribute replaces", "<a v=\"1\" V=\"2\"/>", "a(V=2)"},
        {"no space needed between attributes", "<a v=\"1\"w=\"2\"/>", "a(v=1,w=2)"},
        {"white space before the end tag's >", "<a>x</a  >", "a{#text=x}"},
        {"comment", "<a><!-- a - b --></a>", "a{#comment= a - b }"},
        {"comment stops at a double hyphen", "<a><!-- a -- b --></a>", "a{#comment= a }"},
        {"CDATA keeps markup and brackets", "<a><![CDATA[<b>&amp;]]x]]]></a>", "a{#cdata-section=<b>&amp;]]x]}"},
        {"processing instruction", "<?pi some ? data?><a/>", "pi=some ? data a"},
        {"instruction without data", "<?pi?><a/>", "pi= a"},
        {"document type", "<!DOCTYPE a SYSTEM \"a>b.dtd\" [<!ELEMENT a ANY>]><a/>",
         "#doctype=a SYSTEM \"a>b.dtd\" [<!ELEMENT a ANY>] a"},
        {"unknown markup drops text up to a hyphen, D or [", "<r><!x <b/>tail[CDATA[y]]></r>", "r{#cdata-section=y}"},
        {"text loses its leading white space", "<a>  x y  <b/>\r\n z</a>", "a{#text=x y   b #text=z}"},
        {"line breaks become line feeds", "<a>x\r\ny\rz</a>", "a{#text=x\ny\nz}"},
        {"an element left open at the top level is not needed", "<?xml version=\"1.0\"?>", "xml=version=\"1.0\""},
        {"names with colons, dots and hyphens", "<x:a-b.c _d=\"1\"/>", "x:a-b.c(_d=1)"},
        {"white space after the less-than", "< a/>", "a"},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLRef<TXMLDocument> document(new TXMLDocument());
        ASSERT_TRUE(document->LoadXML(W(c.text))) << document->ParseError()->Reason();
        EXPECT_EQ(Shape(IXMLNodePtr(document.get())), c.shape);
    }
}

// The setting decides about trailing white space only: leading white space is dropped in both
// modes, so even with preservation on, two spaces before x are lost and the two after it stay.
TEST(XmlParser, TrimsTextUnlessWhiteSpaceIsPreserved)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    document->SetPreserveWhiteSpace(false);
    ASSERT_TRUE(document->LoadXML(u"<a>  x  </a>"));
    EXPECT_EQ(Shape(IXMLNodePtr(document.get())), "a{#text=x}");
    document->SetPreserveWhiteSpace(true);
    // Loading again replaces the earlier content, so the tree has one a and not two.
    ASSERT_TRUE(document->LoadXML(u"<a>  x  </a>"));
    EXPECT_EQ(Shape(IXMLNodePtr(document.get())), "a{#text=x  }");
}

// Raw bytes as they would stand in a file, with the tree they must give in UTF-8.
struct EncodingCase
{
    const char *name;
    std::string bytes;
    std::string shape;
};

TEST(XmlParser, SwitchesToTheDeclaredEncoding)
{
    const std::string cyrillic = "\xCF\xF0\xE8"; // "При" in windows-1251
    // A little-endian UTF-16 byte order mark, followed by the declaration with a zero byte after
    // each character. The element after it is in single bytes, so the reader has to change to
    // UTF-8 exactly where the declaration ends.
    std::string utf16WithUtf8Declaration = "\xFF\xFE";
    for (char c : std::string("<?xml encoding=\"utf-8\"?>"))
        utf16WithUtf8Declaration += std::string{c, '\0'};
    utf16WithUtf8Declaration += "<a>\xC3\xA9</a>";
    // In the rows where nothing switches, C3 A9 still reads as an accented e, which shows that the
    // starting UTF-8 stays in force. In the iso-2022-jp row an escape sequence turns the
    // ASCII-looking pair F| into one Japanese character and another returns to ASCII, so the quote
    // that ends the attribute is recognised again.
    const EncodingCase cases[] = {
        {"windows-1251 named", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>" + cyrillic + "</a>",
         "xml=version=\"1.0\" encoding=\"windows-1251\" a{#text=\xD0\x9F\xD1\x80\xD0\xB8}"},
        {"name in capitals, single quotes", "<?XML encoding='WINDOWS-1251'?><a>" + cyrillic + "</a>",
         "XML=encoding='WINDOWS-1251' a{#text=\xD0\x9F\xD1\x80\xD0\xB8}"},
        {"spaces around the equals sign switch nothing", "<?xml encoding = \"windows-1251\"?><a>\xC3\xA9</a>",
         "xml=encoding = \"windows-1251\" a{#text=\xC3\xA9}"},
        {"an unknown name switches nothing", "<?xml encoding=\"koi8-r\"?><a>\xC3\xA9</a>",
         "xml=encoding=\"koi8-r\" a{#text=\xC3\xA9}"},
        {"a UTF-16 file that declares utf-8 goes on in UTF-8", utf16WithUtf8Declaration,
         "xml=encoding=\"utf-8\" a{#text=\xC3\xA9}"},
        {"shift-jis", "<?xml encoding=\"shift-jis\"?><a>\x93\xFA\x96\x7B</a>",
         "xml=encoding=\"shift-jis\" a{#text=\xE6\x97\xA5\xE6\x9C\xAC}"},
        {"iso-2022-jp", "<?xml encoding=\"iso-2022-jp\"?><a x=\"\x1B$BF|\x1B(B\">\x1B$BK\\\x1B(B</a>",
         "xml=encoding=\"iso-2022-jp\" a(x=\xE6\x97\xA5){#text=\xE6\x9C\xAC}"},
    };
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLRef<TXMLDocument> document(new TXMLDocument());
        TKyMemoryStream stream(c.bytes);
        // The code page passed in is the starting point, and the declaration may override it.
        ASSERT_TRUE(document->LoadFromStream(&stream, cpUtf8)) << document->ParseError()->Reason();
        EXPECT_EQ(Shape(IXMLNodePtr(document.get())), c.shape);
    }
}

TEST(XmlParser, AStringIsReadAsUtf16WhateverItDeclares)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    // The characters are already decoded when they arrive, so obeying the utf-8 declaration would
    // garble the accented e and the euro sign.
    ASSERT_TRUE(document->LoadXML(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\u00E9\u20AC</a>"));
    EXPECT_EQ(A(document->DocumentElement()->GetText()), "\xC3\xA9\xE2\x82\xAC");
    // And so a document's own text loads back as it was.
    TXMLRef<TXMLDocument> again(new TXMLDocument());
    ASSERT_TRUE(again->LoadXML(document->GetXml()));
    EXPECT_EQ(A(again->GetXml()), A(document->GetXml()));
}

} // namespace
