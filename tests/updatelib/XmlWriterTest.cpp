/*
 * Checks the exact bytes an XML document writes out. Source text is parsed into a fresh document,
 * written through a memory stream or to a file, and compared with a literal, so escapes, CRLF
 * breaks, indentation and byte order marks all count. The file case also loads its output again
 * and compares the two documents through their XML text.
 */
#include "TempFolder.h"

#include "framework/SysUtils.h"
#include "xml/TKyMemoryStream.h"
#include "xml/TXMLDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string A(const WideString &text)
{
    return WideToAnsi(text);
}

TXMLRef<TXMLDocument> Parsed(const char16_t *text)
{
    TXMLRef<TXMLDocument> document(new TXMLDocument());
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value; the document is handed back even after a failed parse.
    EXPECT_TRUE(document->LoadXML(text)) << document->ParseError()->Reason();
    return document;
}

std::string Saved(TXMLDocument &document, uint8_t format, uint16_t codePage = 1252)
{
    // The stream starts with old content, so a save that failed to replace it would show up in the
    // returned bytes.
    TKyMemoryStream stream("bytes that were there before");
    document.SaveToStream(&stream, format, codePage);
    return stream.Bytes();
}

struct FormatCase
{
    const char *name;
    const char16_t *text;
    uint8_t format;
    std::string written;
};

TEST(XmlWriter, WritesEachOutputFormatExactly)
{
    // The apostrophe and line feed in the text must come out as &apos; and &#10;, while the
    // apostrophe inside the attribute stays as it is.
    const char16_t *sample = u"<?xml version=\"1.0\"?><!--c--><root a=\"x&quot;y'\" b=\"1&#10;2\"><e/>"
                             u"<t>it's &lt;x&gt; &amp; a\nb</t><n><m>v</m></n></root>";
    const FormatCase cases[] = {
        {"plain", sample, xofPlain,
         "<?xml version=\"1.0\"?><!--c--><root a=\"x&quot;y'\" b=\"1&#10;2\"><e/>"
         "<t>it&apos;s &lt;x&gt; &amp; a&#10;b</t><n><m>v</m></n></root>"},
        {"line breaks", sample, xofLineBreaks,
         "<?xml version=\"1.0\"?>\r\n\r\n<!--c-->\r\n<root a=\"x&quot;y'\" b=\"1&#10;2\">\r\n<e/>\r\n"
         "<t>it&apos;s &lt;x&gt; &amp; a&#10;b</t>\r\n<n>\r\n<m>v</m>\r\n</n>\r\n</root>"},
        {"indented", sample, xofIndent,
         "<?xml version=\"1.0\"?>\r\n\r\n<!--c-->\r\n<root a=\"x&quot;y'\" b=\"1&#10;2\">\r\n  <e />\r\n"
         "  <t>it&apos;s &lt;x&gt; &amp; a&#10;b</t>\r\n  <n>\r\n    <m>v</m>\r\n  </n>\r\n</root>"},
        {"CDATA and comments start their own line", u"<r><![CDATA[x<y]]><!--a\nb--><?p d?></r>", xofIndent,
         "<r>\r\n  <![CDATA[x<y]]>\r\n  <!--a\r\nb-->\r\n  <?p d?>\r\n</r>"},
        {"CDATA plain", u"<r><![CDATA[x<y]]></r>", xofPlain, "<r><![CDATA[x<y]]></r>"},
        {"document type", u"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", xofLineBreaks,
         "<!DOCTYPE r [<!ELEMENT r ANY>]>\r\n<r/>"},
        {"mixed content keeps its text inline", u"<p>a<b>c</b>d</p>", xofIndent, "<p>a\r\n  <b>c</b>d\r\n</p>"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLRef<TXMLDocument> document = Parsed(c.text);
        EXPECT_EQ(Saved(*document, c.format), c.written);
    }
}

TEST(XmlWriter, AnElementWhoseOnlyTextIsEmptyIsWrittenEmpty)
{
    TXMLRef<TXMLDocument> document = Parsed(u"<r/>");
    // The element now has a child node, yet the short form is still expected.
    document->DocumentElement()->AppendChild(document->CreateTextNode(u""));
    EXPECT_EQ(Saved(*document, xofPlain), "<r/>");
}

TEST(XmlWriter, TheDeclaredEncodingWinsOverTheCodePageAsked)
{
    TXMLRef<TXMLDocument> document = Parsed(u"<a>\u041F</a>");
    EXPECT_EQ(Saved(*document, xofPlain, 65001), "\xEF\xBB\xBF<a>\xD0\x9F</a>");
    // Code page 1252 has no Cyrillic letters, so U+041F becomes a question mark.
    EXPECT_EQ(Saved(*document, xofPlain, 1252), "<a>?</a>");
    // Once declared, windows-1251 overrides the 65001 passed below: the letter is the single byte
    // CF and no byte order mark is written.
    document->SetXmlEncoding(u"windows-1251");
    EXPECT_EQ(Saved(*document, xofPlain, 65001), "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xCF</a>");
}

TEST(XmlWriter, SavesToAFileAndLoadsItBack)
{
    TempFolder temp;
    TXMLRef<TXMLDocument> document = Parsed(u"<a v=\"1&#10;2\"><b>\u00E9 &amp;</b><c/></a>");
    document->Save(AnsiToWide(temp.dosPath("out.xml")), xofIndent, 65001);
    EXPECT_EQ(TempFolder::read(temp.file("out.xml")), "\xEF\xBB\xBF<a v=\"1&#10;2\">\r\n  <b>\xC3\xA9 &amp;</b>\r\n  <c />\r\n</a>");
    IXMLDocumentPtr again = OpenXMLDocumentFile(AnsiToWide(temp.dosPath("out.xml")));
    ASSERT_TRUE(again);
    // A raw line break in an attribute would be normalised to a space on loading; only the &#10;
    // reference brings the line feed back.
    EXPECT_EQ(A(again->DocumentElement()->GetAttribute(u"v")), "1\n2");
    EXPECT_EQ(A(again->GetXml()), A(document->GetXml()));
}

} // namespace
