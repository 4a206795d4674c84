#pragma once
// The light path query of the document model. A path is a chain of steps separated by "/"
// ("//" before a step searches all descendants instead of the children). A step is an element
// name ("*" for any; names match ignoring case) followed by conditions:
//   [@name="value"]   the attribute equals value ignoring case ("abc*" matches a beginning)
//   [@name!="value"]  the opposite
//   [@name]           the attribute has a value
//   [!name]           the attribute is missing or empty
//   [n]               only the candidate at position n (from 0)
//   @name, @name="v"  the attribute node of the first candidate that has it, ending the query
// A doubled double quote in a value stands for one. A step "cdata" yields the CDATA sections of
// the step before it.

#include "xml/XMLInterfaces.h"

#include <vector>

class TXMLNode;

struct TXPathPredicate
{
    enum Kind { Equals = 0, NotEquals = 1, Present = 2, Missing = 3, Attribute = 4, Position = 5 };
    Kind kind = Equals;
    WideString name;
    WideString value;
    bool hasValue = false;
    int32_t position = 0;
};

struct TXPathMatch
{
    WideString name;
    bool descendants = false;
    bool cdata = false;
    std::vector<TXPathPredicate> predicates;
};

class TXPathLite
{
public:
    // A path that begins with "/" starts from the document element.
    static IXMLNodeListPtr SelectNodes(TXMLNode *context, const WideString &path);
    // A path that begins with "/" starts from the document node.
    static IXMLNodePtr SelectSingleNode(TXMLNode *context, const WideString &path);

    static std::vector<TXPathMatch> Parse(const WideString &path);
    static std::vector<IXMLNodePtr> Evaluate(const IXMLNodePtr &start, const std::vector<TXPathMatch> &steps);
};
