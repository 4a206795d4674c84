/*
 * Drives the XML document model through its public interfaces: opening files, editing and cloning
 * the tree, binding wrapper nodes, and raising errors. Documents come from a file in a temporary
 * folder or from a literal through Parsed, and the resulting tree is checked as a short list of
 * children or as written XML. Held pointers are part of what is tested, since nodes must go on
 * answering after their document or parent is released. Errors are split by kind: parse errors are
 * read from ParseError, broken tree rules arrive as EXMLException with a DOM code, and
 * unimplemented operations as EAssertionFailed.
 */
#include "TempFolder.h"

#include "framework/SysUtils.h"
#include "xml/EAssertionFailed.h"
#include "xml/EXMLException.h"
#include "xml/TXMLDocument.h"
#include "xml/TXMLElement.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Literals with bytes above 127 are written as UTF-8, and the expected strings coming back through
// A use the same form, such as C3 A9 for an accented e.
WideString W(const char *text)
{
    return AnsiToWide(text);
}

std::string A(const WideString &text)
{
    return WideToAnsi(text);
}

IXMLDocumentPtr NewDocument()
{
    return IXMLDocumentPtr(new TXMLDocument());
}

// A failed parse is recorded but does not stop the caller, because the fatal gtest checks cannot
// be used in a function that returns a value. The document is returned either way, so a test may
// go on with a partial tree.
IXMLDocumentPtr Parsed(const char *text)
{
    IXMLDocumentPtr document = NewDocument();
    EXPECT_TRUE(document->LoadXML(W(text))) << text << ": " << document->ParseError()->Reason();
    return document;
}

// Names of the children, "#text=value" for character data.
std::string Children(const IXMLNodePtr &node)
{
    // A declaration followed by an element r gives "xml=version="1.0",r". Elements show their name
    // alone, so grandchildren have to be checked by a call on the child. A node without children
    // gives an empty string.
    std::string out;
    IXMLNodeListPtr list = node->ChildNodes();
    for (int32_t i = 0; i < list->Length(); ++i) {
        IXMLNodePtr child = list->Item(i);
        if (!out.empty())
            out += ",";
        out += A(child->NodeName());
        if (child->NodeType() != ELEMENT_NODE)
            out += "=" + A(child->GetNodeValue());
    }
    return out;
}

// A null pointer means there was nothing to read. A file that is there but malformed does give a
// document, with the error in its ParseError, as KeepsWhatWasReadBeforeAnError shows.
TEST(OpenXMLDocumentFile, GivesNoneForAMissingFileOrAFolder)
{
    TempFolder temp;
    temp.makeFolder("skins");
    EXPECT_FALSE(OpenXMLDocumentFile(W(temp.dosPath("missing.xml").c_str())));
    EXPECT_FALSE(OpenXMLDocumentFile(W(temp.dosPath("skins").c_str())));
}

TEST(OpenXMLDocumentFile, ReadsWhatTheSkinReaderWalks)
{
    TempFolder temp;
    // The file starts with the three-byte UTF-8 byte order mark and has a comment ahead of the
    // root, so both must be passed over before DocumentElement finds Skin.
    TempFolder::write(temp.file("skin.xml"), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                             "<!-- a skin -->\r\n"
                                             "<Skin Name=\"Blue\">\r\n"
                                             "  <Image File=\"a.png\" Kind=\"first\"/>\r\n"
                                             "  <Image File=\"b.png\" Kind=\"second\"/>\r\n"
                                             "  <Font Face=\"Sans\" Size=\"9\">caf\xC3\xA9</Font>\r\n"
                                             "</Skin>\r\n");
    IXMLDocumentPtr document = OpenXMLDocumentFile(W(temp.dosPath("skin.xml").c_str()));
    // Fatal, because the lines below dereference the pointer.
    ASSERT_TRUE(document);
    EXPECT_EQ(document->ParseError()->ErrorCode(), 0);
    IXMLNodePtr root = document->DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(A(root->NodeName()), "Skin");
    EXPECT_EQ(root->NodeType(), ELEMENT_NODE);
    // Attribute lookup ignores case: the file says Name and the test asks for name. An attribute
    // that is absent reads as an empty string and raises nothing.
    EXPECT_EQ(A(root->GetAttribute(u"name")), "Blue");
    EXPECT_EQ(A(root->GetAttribute(u"Colour")), "");
    // White space alone between tags makes no node.
    EXPECT_EQ(Children(root), "Image,Image,Font");
    IXMLNodeListPtr children = root->ChildNodes();
    ASSERT_EQ(children->Length(), 3);
    // FindNode also ignores case and gives the first match in document order, so of the two Image
    // elements the one with Kind first is found. A name without a match gives null, where
    // NodeByName raises an error.
    EXPECT_EQ(A(children->FindNode(u"IMAGE")->GetAttribute(u"Kind")), "first");
    EXPECT_EQ(A(children->Item(2)->GetText()), "caf\xC3\xA9");
    EXPECT_FALSE(children->FindNode(u"Cursor"));
}

TEST(OpenXMLDocumentFile, KeepsWhatWasReadBeforeAnError)
{
    TempFolder temp;
    TempFolder::write(temp.file("broken.xml"), "<Skin>\n  <Image File=\"a.png\"/>\n  <Image File=\"b.png\">\n</Skin>");
    IXMLDocumentPtr document = OpenXMLDocumentFile(W(temp.dosPath("broken.xml").c_str()));
    ASSERT_TRUE(document);
    IXMLParseErrorPtr error = document->ParseError();
    EXPECT_EQ(error->ErrorCode(), 67);
    // Reason is the message template itself, with its placeholders left in; the tag names are not
    // filled in.
    EXPECT_EQ(error->Reason(), "End tag %s does not match the start tag %s.");
    EXPECT_EQ(error->Line(), 4);
    EXPECT_EQ(A(error->SourceText()), "</Skin>");
    // The address is the path exactly as it was passed to OpenXMLDocumentFile.
    EXPECT_EQ(error->Url(), temp.dosPath("broken.xml"));
    // The element still open at the error is already part of the tree, so both Image elements are
    // there.
    EXPECT_EQ(Children(document->DocumentElement()), "Image,Image");
}

// Nodes are reference counted apart from their document. When the document goes, a held node must
// lose its owner, and the root its parent, while links inside the surviving subtree stay.
TEST(TXMLDocument, FreeingTheDocumentLeavesHeldNodesValidWithoutOwner)
{
    IXMLNodePtr root;
    IXMLNodePtr child;
    {
        // This is the only lasting reference to the document, so the end of the block frees it
        // while root and child are still held.
        IXMLDocumentPtr document = Parsed("<a><b x=\"1\"/></a>");
        root = document->DocumentElement();
        child = root->FirstChild();
        EXPECT_TRUE(child->OwnerDocument());
    }
    EXPECT_FALSE(root->OwnerDocument());
    EXPECT_FALSE(root->ParentNode());
    EXPECT_EQ(A(child->GetAttribute(u"x")), "1");
    // The child keeps its parent because root is held here too; only links to something that was
    // freed are cleared.
    EXPECT_EQ(child->ParentNode(), root);
    // Still usable: nodes made without a document.
    root->AddChild(u"c")->SetAttribute(u"y", u"2");
    // The new element c and its attribute y were made after the document was gone, so creating and
    // writing nodes cannot depend on an owner.
    EXPECT_EQ(A(root->GetXml()), "<a><b x=\"1\"/><c y=\"2\"/></a>");

    // A child taken out through the list itself no longer points at its old parent either.
    IXMLNodePtr taken = root->ChildNodes()->Item(1);
    // Index 1 is the element c added above. The held pointer keeps it alive after the list lets go
    // of it.
    root->ChildNodes()->Delete(1);
    EXPECT_FALSE(taken->ParentNode());
    IXMLNodePtr cleared = root->FirstChild();
    // Clearing the list must reset the parent of each child it drops, for root is released on the
    // next line and a parent link left in place would point at freed memory.
    root->ChildNodes()->Clear();
    root = nullptr;
    EXPECT_FALSE(cleared->ParentNode());
}

TEST(TXMLDocument, AnswersItsStructuralQuestions)
{
    // A document without a root element still parses; DocumentElement is then null, so callers
    // have to test it.
    IXMLDocumentPtr declarationOnly = Parsed("<?xml version=\"1.0\"?><!-- nothing -->");
    EXPECT_FALSE(declarationOnly->DocumentElement());
    EXPECT_EQ(A(declarationOnly->XmlVersion()), "1.0");

    // The quoted entity value holds a closing bracket and a greater-than sign. They must not end
    // the document type, whose value runs on to the real closing bracket after the quote.
    IXMLDocumentPtr withType = Parsed("<!DOCTYPE html [<!ENTITY x \"]>\">]><html/>");
    ASSERT_TRUE(withType->DocumentType());
    EXPECT_EQ(withType->DocumentType()->NodeType(), DOCUMENT_TYPE_NODE);
    EXPECT_EQ(A(withType->DocumentType()->GetNodeValue()), "html [<!ENTITY x \"]>\">]");
    EXPECT_EQ(A(withType->DocumentElement()->NodeName()), "html");

    IXMLDocumentPtr mixed = Parsed("<p>one<!--no--><b/>two</p>");
    IXMLNodePtr p = mixed->DocumentElement();
    // The value of an element joins its text children and skips the comment: "one" and "two" give
    // "onetwo", without "no". Having other children as well, p does not count as a text element.
    EXPECT_EQ(A(p->GetNodeValue()), "onetwo");
    EXPECT_FALSE(p->IsTextElement());
    EXPECT_EQ(A(p->FirstChild()->NextSibling()->NodeName()), "#comment");
    EXPECT_EQ(A(p->LastChild()->PreviousSibling()->NodeName()), "b");
    EXPECT_FALSE(p->LastChild()->NextSibling());

    // Matches ignore case and come in document order, with a nested match following its ancestor:
    // 1, then the B inside it as 2, then 3. The parsed document is a temporary that ends with this
    // statement, so the list has to keep the nodes alive itself.
    IXMLNodeListPtr bs = Parsed("<a><b n=\"1\"><B n=\"2\"/></b><c><b n=\"3\"/></c></a>")->GetElementsByTagName(u"b");
    ASSERT_EQ(bs->Length(), 3);
    EXPECT_EQ(A(bs->Item(1)->GetAttribute(u"n")), "2");
    EXPECT_EQ(A(bs->Item(2)->GetAttribute(u"n")), "3");
}

TEST(TXMLDocument, DeclarationIsRebuiltFromItsThreeValues)
{
    // The source has no declaration. Setting an encoding creates one as the first child of the
    // document and gives it version 1.0.
    IXMLDocumentPtr document = Parsed("<r/>");
    document->SetXmlEncoding(u"windows-1251");
    EXPECT_EQ(A(document->FirstChild()->GetNodeValue()), "version=\"1.0\" encoding=\"windows-1251\"");
    document->SetXmlStandalone(u"yes");
    // An empty value takes the encoding out of the declaration, while the standalone value set
    // before it stays.
    document->SetXmlEncoding(u"");
    EXPECT_EQ(A(document->FirstChild()->GetNodeValue()), "version=\"1.0\" standalone=\"yes\"");
    // The declaration is updated in place: after three changes there is still one xml node, ahead
    // of r.
    EXPECT_EQ(Children(document), "xml=version=\"1.0\" standalone=\"yes\",r");
}

// A node class of the kind a reader of one document format would register.
class TSkinElement : public TXMLElement
{
public:
    // A factory in the form that DocumentElementByName and RegisterChildNodeClasses take. It
    // returns a new object without a reference held on it, so the caller has to take ownership.
    static TXMLNode *NewInstance() { return new TSkinElement(); }
};

TEST(TXMLDocument, DocumentElementByNameMakesTheRootOfTheClassAskedWhenThereIsNone)
{
    IXMLDocumentPtr empty = NewDocument();
    IXMLNodePtr root = empty->DocumentElementByName(u"Skin", &TSkinElement::NewInstance);
    // The cast shows that the root was made by the factory passed in and is not a plain element.
    EXPECT_NE(dynamic_cast<TSkinElement *>(root.get()), nullptr);
    EXPECT_EQ(A(root->NodeName()), "Skin");
    EXPECT_EQ(empty->DocumentElement(), root);
    // With a root in place, neither the name nor the factory matters: asking for Other with a null
    // factory returns the existing Skin element.
    EXPECT_EQ(empty->DocumentElementByName(u"Other", nullptr), root);

    TXMLRef<TXMLDocument> document(new TXMLDocument());
    // Names and factories are paired by position, so two names with one factory are refused.
    EXPECT_THROW(document->RegisterChildNodeClasses({u"a", u"b"}, {&TSkinElement::NewInstance}), EXMLException);
}

// There are two ways for one node to answer for another. A wrapper holds an inner node and keeps
// it alive, while a bound node borrows the answers of a host and falls back to its own state once
// the host is gone.
TEST(TXMLNode, WrappersAnswerForTheNodeTheyWrapAndOutliveIt)
{
    IXMLNodePtr wrapper;
    IXMLNodePtr bound;
    {
        IXMLDocumentPtr document = Parsed("<r><a x=\"1\"><b/></a></r>");
        IXMLNodePtr r = document->DocumentElement();
        // The wrapper is made through r but stands for the child a, so name, type, attributes and
        // children are those of a.
        wrapper = XMLSupports<IXMLNodeInternal>(r)->CreateBoundNode(r->FirstChild());
        EXPECT_EQ(A(wrapper->NodeName()), "a");
        EXPECT_EQ(wrapper->NodeType(), ELEMENT_NODE);
        EXPECT_EQ(A(wrapper->GetAttribute(u"X")), "1");
        EXPECT_EQ(Children(wrapper), "b");

        // The host wraps r and the bound node has nothing of its own, so the children seen through
        // bound reach r by way of the host and give "a".
        TXMLRef<TXMLNode> host(TXMLNode::NewInstance());
        host->SetInner(r);
        bound = IXMLNodePtr(TXMLNode::NewInstance());
        XMLSupports<IXMLNodeInternal>(bound)->SetBinding(host.get());
        EXPECT_EQ(Children(bound), "a");
        // Binding the host to a node that is already bound to it would make a circle in which each
        // asks the other without end, so it is refused.
        EXPECT_THROW(host->SetBinding(TXMLNode::From(bound)), EXMLException);
    }
    // The host is gone: the bound node answers for itself again.
    EXPECT_EQ(Children(bound), "");
    // The document and the other pointers to a are gone, so this answer rests on the reference the
    // wrapper holds.
    EXPECT_EQ(A(wrapper->NodeName()), "a");
}

// The steps build on one another: each works on the tree left by the one before, so a step put in
// or moved changes the expectations that follow.
TEST(TXMLNode, EditsTheTree)
{
    IXMLDocumentPtr document = Parsed("<r><a/><b/></r>");
    IXMLNodePtr r = document->DocumentElement();
    IXMLNodePtr a = r->ChildNodes()->Item(0);
    IXMLNodePtr b = r->ChildNodes()->Item(1);

    IXMLNodePtr c = document->CreateElement(u"c");
    r->InsertBefore(c, b);
    EXPECT_EQ(Children(r), "a,c,b");
    // ReplaceChild returns the node that was taken out, which then has no parent.
    EXPECT_EQ(r->ReplaceChild(document->CreateElement(u"d"), a), a);
    EXPECT_FALSE(a->ParentNode());
    EXPECT_EQ(Children(r), "d,c,b");
    // Replacing or removing a node that is no longer a child returns null. InsertBefore is
    // stricter and raises NOT_FOUND_ERR for a reference node that is no child.
    EXPECT_FALSE(r->ReplaceChild(document->CreateElement(u"e"), a));
    EXPECT_FALSE(r->RemoveChild(a));
    EXPECT_EQ(r->RemoveChild(c), c);
    EXPECT_EQ(Children(r), "d,b");

    // A node appended elsewhere leaves its old place.
    b->AppendChild(r->FirstChild());
    EXPECT_EQ(Children(r), "b");
    EXPECT_EQ(Children(b), "d");
    EXPECT_EQ(b->FirstChild()->ParentNode(), b);

    // Setting the text replaces what the element held: the child d moved in above is gone, and b
    // becomes a text element. The ampersand is plain text here, not the start of a reference.
    b->SetText(u"x & y");
    EXPECT_TRUE(b->IsTextElement());
    b->SetNodeValue(u"z");
    EXPECT_EQ(A(b->GetText()), "z");
    // There is no child n yet, so setting its value creates it; the lookup that follows ignores
    // case.
    r->SetChildValue(u"n", u"5");
    EXPECT_EQ(A(r->GetChildValue(u"N")), "5");
    EXPECT_EQ(r->ChildByName(u"n"), r->ChildNodes()->FindNode(u"n"));
    // An attribute made with an empty value does not count as specified.
    EXPECT_FALSE(r->SetAttributeValue(u"k", u"")->Specified());
    // The existing k is found without regard to case and keeps its spelling, so the output has k
    // and not K. The parser differs: there a repeated attribute takes over the later spelling.
    r->SetAttribute(u"K", u"v");
    EXPECT_EQ(A(r->GetXml()), "<r k=\"v\"><b>z</b><n>5</n></r>");

    // The deep copy is taken before k changes and must not follow the change. The shallow copy
    // below has the attributes but no children.
    IXMLNodePtr copy = r->CloneNode(true);
    r->SetAttribute(u"k", u"changed");
    EXPECT_EQ(A(copy->GetXml()), "<r k=\"v\"><b>z</b><n>5</n></r>");
    EXPECT_EQ(A(r->CloneNode(false)->GetXml()), "<r k=\"changed\"/>");
    EXPECT_TRUE(document->CreateElement(u"q")->IsEmpty());
}

// One operation that must fail, with the DOM code and the full message expected of the exception.
struct DomErrorCase
{
    const char *name;
    std::function<void(IXMLDocument &)> run;
    // Zero stands for an error without a DOM code, as when NodeByName finds nothing.
    int domCode;
    std::string message;
};

TEST(TXMLNode, RaisesDomErrors)
{
    const DomErrorCase cases[] = {
        {"attribute appended to an element",
         [](IXMLDocument &d) { d.DocumentElement()->AppendChild(IXMLNodePtr(d.CreateAttribute(u"x"))); },
         HIERARCHY_REQUEST_ERR, "This operation can not be performed with a Node of type ATTRIBUTE."},
        {"value of an element with element children",
         [](IXMLDocument &d) { d.DocumentElement()->SetNodeValue(u"x"); }, NO_MODIFICATION_ALLOWED_ERR,
         "This operation can not be performed with a Node of type ELEMENT."},
        {"insert before a node that is no child",
         [](IXMLDocument &d) { d.DocumentElement()->InsertBefore(d.CreateElement(u"x"), d.CreateElement(u"y")); },
         NOT_FOUND_ERR, "Invalid RefChild"},
        {"a node appended into itself",
         [](IXMLDocument &d) {
             // Here r would become a child of its own child a, closing a loop in the tree.
             IXMLNodePtr r = d.DocumentElement();
             r->FirstChild()->AppendChild(r);
         },
         HIERARCHY_REQUEST_ERR, "Any node is inserted somewhere it doesn't belong"},
        {"a list index out of range", [](IXMLDocument &d) { d.DocumentElement()->ChildNodes()->Item(5); },
         INDEX_SIZE_ERR, "Index or size is negative, or greater than the allowed value"},
        {"a name the list lacks", [](IXMLDocument &d) { d.DocumentElement()->ChildNodes()->NodeByName(u"zz"); }, 0,
         "Node \"zz\" not found"},
        {"a CDATA section holding its end",
         [](IXMLDocument &d) { d.CreateCDATASection(u"a]]>b"); }, INVALID_CHARACTER_ERR,
         "The literal string \"]]>\" is not allowed in element content."},
    };
    // Each case gets a freshly parsed document, so nothing a failed operation leaves behind can
    // reach the next one.
    for (const DomErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        IXMLDocumentPtr document = Parsed("<r><a/></r>");
        try {
            c.run(*document);
            // Reached only when the operation returned normally. An exception of another type is
            // not caught here and fails the test through gtest.
            ADD_FAILURE() << "no error";
        } catch (const EXMLException &e) {
            EXPECT_EQ(e.DomCode(), c.domCode);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(TXMLNode, UnimplementedOperationsStopWithTheirNames)
{
    IXMLDocumentPtr document = Parsed("<!DOCTYPE r><r a=\"1\">t</r>");
    IXMLNodePtr r = document->DocumentElement();
    // These calls share one tree, captured by reference, so the attribute a and the text t must
    // still be there for later entries: RemoveAttributeNode looks up the same a that
    // RemoveAttribute was asked to remove.
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"NYI - RemoveAttribute", [&] { r->RemoveAttribute(u"a"); }},
        {"NYI - RemoveAttributeNode", [&] { r->RemoveAttributeNode(r->GetAttributeNode(u"a")); }},
        {"NYI - CreateEntityReference", [&] { document->CreateEntityReference(u"e"); }},
        {"NYI - CloneNode", [&] { document->DocumentType()->CloneNode(true); }},
        {"NYI - SplitText", [&] { XMLSupports<IXMLText>(r->FirstChild())->SplitText(0); }},
        {"NYI - AppendData", [&] { XMLSupports<IXMLText>(r->FirstChild())->AppendData(u"x"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        try {
            c.second();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed &e) {
            EXPECT_EQ(e.Message(), c.first);
        }
    }
}

TEST(TXMLNode, AnswersForTheInterfacesOfItsKind)
{
    // The children by index are the CDATA section at 0, the comment at 1, the processing
    // instruction at 2 and the text at 3.
    IXMLDocumentPtr document = Parsed("<r a=\"1\"><![CDATA[x]]><!--c--><?p d?>t</r>");
    IXMLNodePtr r = document->DocumentElement();
    EXPECT_TRUE(XMLSupports<IXMLElement>(r));
    EXPECT_FALSE(XMLSupports<IXMLAttr>(r));
    EXPECT_TRUE(XMLSupports<IXMLAttr>(r->Attributes()->Item(0)));
    EXPECT_TRUE(XMLSupports<IXMLCDATASection>(r->ChildNodes()->Item(0)));
    // A CDATA section answers as text too, so a caller that must tell them apart has to ask for
    // IXMLCDATASection first.
    EXPECT_TRUE(XMLSupports<IXMLText>(r->ChildNodes()->Item(0)));
    EXPECT_TRUE(XMLSupports<IXMLComment>(r->ChildNodes()->Item(1)));
    EXPECT_EQ(A(XMLSupports<IXMLProcessingInstruction>(r->ChildNodes()->Item(2))->Target()), "p");
    EXPECT_TRUE(XMLSupports<IXMLDocument>(IXMLNodePtr(document)));
    EXPECT_TRUE(XMLSupports<IXMLNodeList>(r->ChildNodes()));
    EXPECT_TRUE(XMLSupports<IXMLNamedNodeMap>(r->Attributes()));
    // The chain of owners ends at the document, which has none itself.
    EXPECT_FALSE(r->OwnerDocument()->OwnerDocument());
}

} // namespace
