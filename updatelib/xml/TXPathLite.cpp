/*
 * Runs a path query in two stages: Parse turns the text into steps with conditions, and Evaluate
 * carries a list of nodes through them, the result of one step being the start of the next. Parse
 * relies on SplitSteps to cut the text and on ReadQuoted for values; Evaluate relies on Candidates
 * to gather elements and on ValueMatches to compare attributes. The two Select methods differ in
 * where a path with a leading "/" begins and in whether they return everything found or the first
 * node. No state is kept between calls.
 */
#include "xml/TXPathLite.h"

#include "xml/TXMLDocument.h"
#include "xml/TXMLNode.h"
#include "xml/TXMLNodeList.h"
#include "xml/XMLMessages.h"

namespace {
// Cuts at each "/" outside quotes; an empty piece before a name marks a descendant step.
std::vector<std::pair<WideString, bool>> SplitSteps(const WideString &path)
{
    // The flag belongs to the piece behind the slashes: "a//b" gives (a, false) and (b, true).
    std::vector<std::pair<WideString, bool>> steps;
    WideString current;
    bool quoted = false;
    bool descendants = false;
    size_t i = 0;
    if (!path.empty() && path[0] == u'/') {
        i = 1;
        if (path.size() > 1 && path[1] == u'/') {
            descendants = true;
            i = 2;
        }
    }
    for (; i < path.size(); ++i) {
        const char16_t c = path[i];
        // A doubled quote flips this twice, so a "/" later in the same value still does not cut.
        if (c == u'"')
            quoted = !quoted;
        if (c == u'/' && !quoted) {
            steps.emplace_back(current, descendants);
            current.clear();
            descendants = false;
            if (i + 1 < path.size() && path[i + 1] == u'/') {
                descendants = true;
                ++i;
            }
            continue;
        }
        current += c;
    }
    // One "/" at the end adds no step, while "//" at the end adds a nameless descendant step.
    if (!current.empty() || descendants)
        steps.emplace_back(current, descendants);
    return steps;
}

// A quoted value from position i (at the opening quote); "" stands for one quote.
WideString ReadQuoted(const WideString &text, size_t &i)
{
    WideString value;
    // Without an opening quote the value runs up to the "]" or the end of the text.
    if (i >= text.size() || text[i] != u'"') {
        while (i < text.size() && text[i] != u']')
            value += text[i++];
        return value;
    }
    // From "a""b"] this collects a"b and leaves i on the bracket, where Parse goes on.
    ++i;
    while (i < text.size()) {
        if (text[i] == u'"') {
            if (i + 1 < text.size() && text[i + 1] == u'"') {
                value += u'"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        value += text[i++];
    }
    return value;
}

bool ValueMatches(const WideString &actual, const WideString &wanted)
{
    // With "win*" only the first three characters are compared, so "Windows" matches. A lone "*"
    // has an empty prefix and matches any value, even an empty one.
    if (!wanted.empty() && wanted.back() == u'*') {
        const WideString prefix = wanted.substr(0, wanted.size() - 1);
        return actual.size() >= prefix.size() && SameTextIgnoringCase(actual.substr(0, prefix.size()), prefix);
    }
    return SameTextIgnoringCase(actual, wanted);
}

// Appends to out in document order, a matching child ahead of its own descendants. With the
// descendant flag it goes into every child element, whether or not that child matched.
void Candidates(const IXMLNodePtr &node, const TXPathMatch &step, std::vector<IXMLNodePtr> &out)
{
    IXMLNodeListPtr children = node->ChildNodes();
    for (int32_t i = 0; i < children->Length(); ++i) {
        IXMLNodePtr child = children->Item(i);
        if (child->NodeType() != ELEMENT_NODE)
            continue;
        // An empty name counts as "*", which is how pieces such as "@id" or "[0]" get their
        // candidates.
        if (step.name == u"*" || step.name.empty() || SameTextIgnoringCase(child->NodeName(), step.name))
            out.push_back(child);
        if (step.descendants)
            Candidates(child, step, out);
    }
}
}

// Malformed text raises no error: characters that fit no condition are skipped, and an unclosed
// bracket ends with the piece.
std::vector<TXPathMatch> TXPathLite::Parse(const WideString &path)
{
    std::vector<TXPathMatch> steps;
    for (const auto &piece : SplitSteps(path)) {
        const WideString &text = piece.first;
        // A bare "cdata" only sets a flag on the step before it. As the first piece it has no step
        // to mark and is read as an element name.
        if (SameTextIgnoringCase(text, u"cdata") && !steps.empty()) {
            steps.back().cdata = true;
            continue;
        }
        TXPathMatch match;
        match.descendants = piece.second;
        size_t i = 0;
        while (i < text.size() && text[i] != u'[' && text[i] != u'@')
            match.name += text[i++];
        while (i < text.size()) {
            TXPathPredicate predicate;
            // The slash matters here: "a@id" asks for the attribute of a itself, while "a/@id"
            // makes a nameless step and asks the child elements of a.
            if (text[i] == u'@') {
                ++i;
                predicate.kind = TXPathPredicate::Attribute;
                while (i < text.size() && text[i] != u'=' && text[i] != u'[')
                    predicate.name += text[i++];
                if (i < text.size() && text[i] == u'=') {
                    ++i;
                    predicate.value = ReadQuoted(text, i);
                    predicate.hasValue = true;
                }
                match.predicates.push_back(predicate);
                continue;
            }
            if (text[i] != u'[') {
                ++i;
                continue;
            }
            ++i;
            if (i < text.size() && text[i] == u'@') {
                ++i;
                while (i < text.size() && text[i] != u'=' && text[i] != u'!' && text[i] != u']')
                    predicate.name += text[i++];
                // Present is the starting kind; a "!" or "=" behind the name changes it.
                predicate.kind = TXPathPredicate::Present;
                if (i < text.size() && text[i] == u'!') {
                    predicate.kind = TXPathPredicate::NotEquals;
                    ++i;
                }
                if (i < text.size() && text[i] == u'=') {
                    // In "!=" the "!" has already set NotEquals, which the "=" must not overwrite.
                    if (predicate.kind != TXPathPredicate::NotEquals)
                        predicate.kind = TXPathPredicate::Equals;
                    ++i;
                    predicate.value = ReadQuoted(text, i);
                    predicate.hasValue = true;
                }
            } else if (i < text.size() && text[i] == u'!') {
                ++i;
                predicate.kind = TXPathPredicate::Missing;
                while (i < text.size() && text[i] != u']')
                    predicate.name += text[i++];
            } else {
                predicate.kind = TXPathPredicate::Position;
                int32_t n = 0;
                // The bound stops the number before it can overflow: the largest value that is
                // still multiplied is 99999999, which gives at most 999999999. With no digits the
                // position is 0.
                while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 100000000)
                    n = n * 10 + (text[i++] - u'0');
                predicate.position = n;
            }
            // Drops whatever is left inside the brackets. A "]" within a quoted value was already
            // consumed by ReadQuoted, so it does not end the condition early.
            while (i < text.size() && text[i] != u']')
                ++i;
            if (i < text.size())
                ++i;
            match.predicates.push_back(predicate);
        }
        steps.push_back(match);
    }
    return steps;
}

// With no steps the start node itself comes back, which is why both Select methods turn away an
// empty step list first.
std::vector<IXMLNodePtr> TXPathLite::Evaluate(const IXMLNodePtr &start, const std::vector<TXPathMatch> &steps)
{
    std::vector<IXMLNodePtr> current{start};
    for (const TXPathMatch &step : steps) {
        std::vector<IXMLNodePtr> candidates;
        for (const IXMLNodePtr &node : current)
            Candidates(node, step, candidates);
        // Conditions run in written order, each on what the one before it kept. So [@a="x"][0]
        // takes the first element whose a is x, while [0][@a="x"] tests only the first element.
        for (const TXPathPredicate &predicate : step.predicates) {
            std::vector<IXMLNodePtr> kept;
            switch (predicate.kind) {
            case TXPathPredicate::Position:
                // Positions count through the merged candidates of all current nodes, not per
                // parent: if two nodes give 2 and 3 children, [2] is the first child of the
                // second. A position past the end keeps nothing.
                if (predicate.position >= 0 && size_t(predicate.position) < candidates.size())
                    kept.push_back(candidates[size_t(predicate.position)]);
                break;
            case TXPathPredicate::Attribute:
                for (const IXMLNodePtr &node : candidates) {
                    IXMLNodePtr attribute = node->Attributes()->FindNode(predicate.name);
                    // This comparison is exact, without the case folding and "*" of the bracketed
                    // conditions. Returning here leaves any later conditions and steps unused.
                    if (attribute && (!predicate.hasValue || attribute->GetNodeValue() == predicate.value))
                        return {attribute};
                }
                return {};
            default:
                for (const IXMLNodePtr &node : candidates) {
                    const WideString value = node->GetAttribute(predicate.name);
                    bool keep = false;
                    switch (predicate.kind) {
                    case TXPathPredicate::Equals: keep = ValueMatches(value, predicate.value); break;
                    case TXPathPredicate::NotEquals: keep = !ValueMatches(value, predicate.value); break;
                    // Present and Missing both judge by the value, so an attribute with an empty
                    // value counts as missing.
                    case TXPathPredicate::Present: keep = !value.empty(); break;
                    case TXPathPredicate::Missing: keep = value.empty(); break;
                    default: break;
                    }
                    if (keep)
                        kept.push_back(node);
                }
                break;
            }
            candidates.swap(kept);
        }
        // Sections are collected after the conditions, which therefore test the elements and not
        // the sections.
        if (step.cdata) {
            std::vector<IXMLNodePtr> sections;
            for (const IXMLNodePtr &node : candidates) {
                IXMLNodeListPtr children = node->ChildNodes();
                for (int32_t i = 0; i < children->Length(); ++i)
                    if (children->Item(i)->NodeType() == CDATA_SECTION_NODE)
                        sections.push_back(children->Item(i));
            }
            candidates.swap(sections);
        }
        current.swap(candidates);
        // With no nodes left, later steps could not find anything.
        if (current.empty())
            break;
    }
    return current;
}

IXMLNodeListPtr TXPathLite::SelectNodes(TXMLNode *context, const WideString &path)
{
    // Created first, so a failed or empty query returns an empty list instead of null.
    IXMLNodeListPtr list(new TXMLNodeList());
    IXMLNodePtr start(context);
    if (!path.empty() && path[0] == u'/') {
        // A document node is its own document; other nodes are asked for the one that owns them.
        TXMLDocument *document = context->NodeType() == DOCUMENT_NODE ? dynamic_cast<TXMLDocument *>(context)
                                                                       : context->OwnerDocumentObject();
        // The first step is matched against the children of the document element, so "/a" finds an
        // a directly below the root and the path leaves out the root's own name.
        start = document ? document->DocumentElement() : IXMLNodePtr();
    }
    if (!start)
        return list;
    const std::vector<TXPathMatch> steps = Parse(path);
    if (steps.empty())
        return list;
    for (const IXMLNodePtr &node : Evaluate(start, steps))
        list->Add(node);
    return list;
}

IXMLNodePtr TXPathLite::SelectSingleNode(TXMLNode *context, const WideString &path)
{
    IXMLNodePtr start(context);
    if (!path.empty() && path[0] == u'/') {
        TXMLDocument *document = context->NodeType() == DOCUMENT_NODE ? dynamic_cast<TXMLDocument *>(context)
                                                                       : context->OwnerDocumentObject();
        // Here the first step is matched against the children of the document node, so "/root/a"
        // has to name the root element, unlike in SelectNodes.
        start = document ? IXMLNodePtr(static_cast<IXMLDocument *>(document)) : IXMLNodePtr();
    }
    if (!start)
        return nullptr;
    const std::vector<TXPathMatch> steps = Parse(path);
    if (steps.empty())
        return nullptr;
    // The whole query is evaluated even though only the first result is used.
    const std::vector<IXMLNodePtr> found = Evaluate(start, steps);
    return found.empty() ? IXMLNodePtr() : found.front();
}
