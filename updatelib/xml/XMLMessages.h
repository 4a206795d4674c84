#pragma once
// The texts and name tables of the XML document model: parse-code and DOM messages, node-type
// names, named character references and the encoding names an XML declaration may give.

#include "framework/SysUtils.h"

#include <cstdint>
#include <vector>

constexpr int XMLParseCodeCount = 131;
constexpr int XMLNamedReferenceCount = 101;
constexpr int XMLEncodingNameCount = 23;

// Parse codes the parser and the model raise.
constexpr int xpcMessage = 0;
constexpr int xpcMissingEquals = 4;
constexpr int xpcMissingQuote = 7;
constexpr int xpcBadStartNameChar = 9;
constexpr int xpcBadNameChar = 10;
constexpr int xpcBadCharInString = 11;
constexpr int xpcMissingGreaterThan = 15;
constexpr int xpcMissingSemicolon = 18;
constexpr int xpcBadCharInEntityRef = 19;
constexpr int xpcInternalError = 23;
constexpr int xpcUnexpectedWhiteSpace = 24;
constexpr int xpcBadDecimalDigit = 34;
constexpr int xpcBadHexDigit = 35;
constexpr int xpcBadUnicodeChar = 36;
constexpr int xpcTagsNotClosed = 41;
constexpr int xpcUnexpectedEof = 47;
constexpr int xpcCdataEndInContent = 50;
constexpr int xpcPiNotClosed = 51;
constexpr int xpcElementNotClosed = 52;
constexpr int xpcEndTagNotClosed = 53;
constexpr int xpcStringNotClosed = 54;
constexpr int xpcCommentNotClosed = 55;
constexpr int xpcDeclarationNotClosed = 56;
constexpr int xpcCdataNotClosed = 58;
constexpr int xpcEndTagMismatch = 67;
constexpr int xpcNodeTypeNotAllowed = 89;
constexpr int xpcUndefinedEntity = 91;

struct TXMLNamedReference
{
    const char16_t *name;
    char16_t value;
};

struct TXMLEncodingName
{
    const char *name;
    uint16_t codePage;
};

extern const char *const XMLParseCodeTexts[XMLParseCodeCount];
extern const char *const XMLDomMessages[10];
extern const char *const XMLNodeTypeNames[13];
extern const TXMLNamedReference XMLNamedReferences[XMLNamedReferenceCount];
extern const TXMLEncodingName XMLEncodingNames[XMLEncodingNameCount];

// The parse code's text with each %s taken by the next value in turn (missing ones are empty).
AnsiString FormatParseMessage(int parseCode, const std::vector<WideString> &values);
// The node-type name of messages ("ELEMENT"), empty for an unknown type.
AnsiString NodeTypeName(uint8_t nodeType);
// The character of a named reference, searched in order ignoring case; false when unknown.
bool LookupNamedReference(const WideString &name, char16_t &value);
// The code page of an encoding name, ignoring case; 0 when unknown.
uint16_t CodePageOfEncodingName(const WideString &name);
// ASCII case folding, as the model compares names.
bool SameTextIgnoringCase(const WideString &a, const WideString &b);
