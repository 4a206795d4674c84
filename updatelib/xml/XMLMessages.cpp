/*
 * Holds constant tables and the functions that search or format from them. Two kinds of access are
 * used: parse codes and node types index their tables directly after a range check, while
 * reference and encoding names are found by a linear search. Both searches compare through
 * SameTextIgnoringCase, which folds ASCII letters only, so results do not depend on the locale.
 * Nothing here changes after start-up, so calls need no set order. Unknown input gives a fallback
 * value and no exception is thrown for it.
 */
#include "xml/XMLMessages.h"

// The position of a text is its parse code, and the xpc constants in the header rely on it:
// xpcMissingEquals is 4, the fifth entry. Inserting or removing a line shifts the meaning of each
// code after it. Too many entries for XMLParseCodeCount do not compile, but too few do, and leave
// null pointers at the end that FormatParseMessage would then read.
const char *const XMLParseCodeTexts[XMLParseCodeCount] = {
    "%s",
    "The value passed in to formatIndex needs to be greater than zero.",
    "Invalid format string.",
    "System error: %s.",
    "Missing equals sign between attribute and attribute value.",
    "Expected token %s found %s.",
    "Unexpected token %s.",
    "A string literal was expected, but no opening quote character was found.",
    "Incorrect syntax was used in a comment.",
    "A name started with an invalid character.",
    "A name contained an invalid character.",
    "The character \"<\" cannot be used in an attribute value.",
    "Invalid syntax for an xml declaration.",
    "An invalid character was found in text content.",
    "Required white space was missing.",
    "The character \">\" was expected.",
    "Invalid character found in DTD.",
    "An invalid character was found inside a DTD declaration.",
    "A semi colon character was expected.",
    "An invalid character was found inside an entity reference.",
    "Unbalanced parentheses.",
    "An opening \"[\" character was expected.",
    "Invalid syntax in a conditional section.",
    "Internal error: %s",
    "Whitespace is not allowed at this location.",
    "End of file reached in invalid state for current encoding.",
    "Mixed content model cannot contain this character.",
    "Mixed content model must be defined as zero or more(\"*\").",
    "Invalid character in content model.",
    "Missing parenthesis.",
    "Invalid character found in ATTLIST enumeration.",
    "Invalid syntax in processing instruction declaration.",
    "A single or double closing quote character (' or \") is missing.",
    "Multiple colons are not allowed in a name.",
    "Invalid character for decimal digit.",
    "Invalid character for hexadecimal digit.",
    "Invalid Unicode character value for this platform.",
    "Expecting white space or \"?\".",
    "The parser is suspended.",
    "The parser is stopped.",
    "End tag was not expected at this location.",
    "The following tags were not closed: %s.",
    "Duplicate attribute.",
    "Only one top level element is allowed in an XML document.",
    "Invalid character at the top level of the document.",
    "Invalid XML declaration.",
    "XML document must have a top level element.",
    "Unexpected end of file.",
    "Parameter entities cannot be used inside markup declarations in an internal subset.",
    "The replacement text for a parameter entity must be properly nested with parenthesized groups.",
    "The literal string \"]]>\" is not allowed in element content.",
    "Processing instruction was not closed.",
    "Element was not closed.",
    "End element was missing the character \">\".",
    "A string literal was not closed.",
    "A comment was not closed.",
    "A declaration was not closed.",
    "A markup declaration was not closed.",
    "A CDATA section was not closed.",
    "Declaration has an invalid name.",
    "External ID is invalid.",
    "An XML element is not allowed inside a DTD.",
    "The namespace prefix is not allowed to start with the reserved string \"xml\".",
    "The version attribute is required at this location.",
    "The encoding attribute is required at this location.",
    "At least one name is required at this location.",
    "The specified attribute was not expected at this location. The attribute may be case-sensitive.",
    "End tag %s does not match the start tag %s.",
    "System does not support the specified encoding.",
    "Switch from current encoding to specified encoding not supported.",
    "NDATA keyword is missing.",
    "Content model is invalid.",
    "Invalid type defined in ATTLIST.",
    "XML space attribute has invalid value. Must specify \"default\" or \"preserve\".",
    "Multiple names found in attribute value when only one was expected.",
    "Invalid ATTDEF declaration. Expected #REQUIRED, #IMPLIED, or #FIXED.",
    "The name \"xml\" is reserved and must be lowercase.",
    "Conditional sections are not allowed in an internal subset.",
    "CDATA is not allowed in a DTD.",
    "The standalone attribute must have the value \"yes\" or \"no\".",
    "The standalone attribute cannot be used in external entities.",
    "Cannot have a DOCTYPE declaration in a DTD.",
    "Reference to an undefined entity.",
    "Entity reference is resolved to an invalid name character.",
    "Cannot have a DOCTYPE declaration outside of a prolog.",
    "Invalid version number.",
    "Cannot have a DTD declaration outside of a DTD.",
    "Cannot have multiple DOCTYPE declarations.",
    "Error processing resource %s.",
    "This operation can not be performed with a Node of type %s.",
    "Error opening input file: '%s'.",
    "Reference to undefined entity %s.",
    "Entity %s contains an infinite entity reference loop.",
    "Cannot use the NDATA keyword in a parameter entity declaration.",
    "Cannot use a general parsed entity '%s' as the value for attribute '%s'.",
    "Cannot use unparsed entity %s in an entity reference.",
    "Cannot reference an external general parsed entity %s in an attribute value.",
    "XML parser stopped by user.",
    "Error while parsing entity %s. %s.",
    "Parameter entity must be defined before it is used.",
    "The same name must not appear more than once in a single mixed-content declaration: %s.",
    "Entity, EntityRef, PI, Notation names, or NMToken cannot contain a colon.",
    "The element %s is used but not declared in the DTD/Schema.",
    "The attribute %s references the ID %s, which is not defined anywhere in the document.",
    "Error in the default attribute value defined in DTD/Schema.",
    "Reserved namespace \"%s\" cannot be redeclared.",
    "Element cannot be empty according to the DTD/Schema.",
    "Element content is incomplete according to the DTD/Schema.",
    "The name of the top-most element must match the name of the DOCTYPE declaration.",
    "Element content is invalid according to the DTD/Schema.",
    "The attribute %s on this element is not defined in the DTD/Schema.",
    "Attribute %s has a value which does not match the fixed value defined in the DTD/Schema.",
    "Attribute %s has an invalid value according to the DTD/Schema.",
    "Text is not allowed in this element according to the DTD/Schema.",
    "An attribute declaration cannot contain multiple fixed values: \"%s\".",
    "The notation %s is already declared.",
    "The element %s is already declared.",
    "Reference to undeclared element: %s.",
    "Reference to undeclared namespace prefix: %s.",
    "Attribute %s must be a #FIXED attribute.",
    "Unknown error: %s.",
    "Required attribute %s is missing.",
    "Declaration %s contains a reference to undefined notation %s.",
    "Cannot define multiple ID attributes on the same element.",
    "An attribute of type ID must have a declared default of #IMPLIED or #REQUIRED.",
    "The language ID %s is invalid.",
    "The public ID %s is invalid.",
    "Expecting: %s.",
    "Only a default namespace can have an empty URI.",
    "Could not load %s.",
    "Unable to save character to %s encoding.",
};

// The order follows the W3C DOM exception codes, which start at 1, so the text of code n is at n -
// 1: code 8, a node that was not found, is at index 7. These texts have no %s and can be used as
// they are.
const char *const XMLDomMessages[10] = {
    "Index or size is negative, or greater than the allowed value",
    "The specified range of text does not fit into a WideString",
    "Any node is inserted somewhere it doesn't belong",
    "A node is used in a different document than the one that created it (that doesn't support it)",
    "An invalid character is specified, such as in a name",
    "Data is specified for a node which does not support data",
    "An attempt is made to modify an object where modifications are not allowed",
    "An attempt was made to reference a node in a context where it does not exist",
    "The implementation does not support the type of object requested",
    "An attempt is made to add an attribute that is already inuse elsewhere",
};

// Indexed by TXMLNodeType. The types start at 1, so slot 0 is an empty filler that keeps the
// others in step: COMMENT_NODE, 8, finds "COMMENT".
const char *const XMLNodeTypeNames[13] = {
    "", "ELEMENT", "ATTRIBUTE", "TEXT", "CDATA_SECTION", "ENTITY_REFERENCE", "ENTITY_NODE",
    "PROCESSING_INSTRUCTION", "COMMENT", "DOCUMENT", "DOCUMENT_TYPE", "DOCUMENT_FRAGMENT", "NOTATION",
};

// The five references predefined by XML come first, followed by one entry for each code from 160
// to 255, which makes 5 + 96 = 101. Names stand without the ampersand and semicolon, so callers
// must strip these before a lookup. Each value fits one UTF-16 unit, as LookupNamedReference hands
// back a single char16_t.
const TXMLNamedReference XMLNamedReferences[XMLNamedReferenceCount] = {
    {u"quot", 34}, {u"amp", 38}, {u"apos", 39}, {u"lt", 60}, {u"gt", 62}, {u"nbsp", 160},
    {u"iexcl", 161}, {u"cent", 162}, {u"pound", 163}, {u"curren", 164}, {u"yen", 165}, {u"brvbar", 166},
    {u"sect", 167}, {u"uml", 168}, {u"copy", 169}, {u"ordf", 170}, {u"laquo", 171}, {u"not", 172},
    {u"shy", 173}, {u"reg", 174}, {u"macr", 175}, {u"deg", 176}, {u"plusm", 177}, {u"sup2", 178},
    {u"sup3", 179}, {u"acute", 180}, {u"micro", 181}, {u"para", 182}, {u"middot", 183}, {u"cedil", 184},
    {u"supl", 185}, {u"ordm", 186}, {u"raquo", 187}, {u"frac14", 188}, {u"frac12", 189}, {u"frac34", 190},
    {u"iquest", 191}, {u"Agrave", 192}, {u"Aacute", 193}, {u"circ", 194}, {u"Atilde", 195}, {u"Auml", 196},
    {u"ring", 197}, {u"AElig", 198}, {u"Ccedil", 199}, {u"Egrave", 200}, {u"Eacute", 201}, {u"Ecirc", 202},
    {u"Euml", 203}, {u"Igrave", 204}, {u"Iacute", 205}, {u"Icirc", 206}, {u"Iuml", 207}, {u"ETH", 208},
    {u"Ntilde", 209}, {u"Ograve", 210}, {u"Oacute", 211}, {u"Ocirc", 212}, {u"Otilde", 213}, {u"Ouml", 214},
    {u"times", 215}, {u"Oslash", 216}, {u"Ugrave", 217}, {u"Uacute", 218}, {u"Ucirc", 219}, {u"Uuml", 220},
    {u"Yacute", 221}, {u"THORN", 222}, {u"szlig", 223}, {u"agrave", 224}, {u"aacute", 225}, {u"acirc", 226},
    {u"atilde", 227}, {u"auml", 228}, {u"aring", 229}, {u"aelig", 230}, {u"ccedil", 231}, {u"egrave", 232},
    {u"eacute", 233}, {u"ecirc", 234}, {u"euml", 235}, {u"igrave", 236}, {u"iacute", 237}, {u"icirc", 238},
    {u"iuml", 239}, {u"ieth", 240}, {u"ntilde", 241}, {u"ograve", 242}, {u"oacute", 243}, {u"ocirc", 244},
    {u"otilde", 245}, {u"ouml", 246}, {u"divide", 247}, {u"oslash", 248}, {u"ugrave", 249}, {u"uacute", 250},
    {u"ucirc", 251}, {u"uuml", 252}, {u"yacute", 253}, {u"thorn", 254}, {u"yuml", 255},
};

// Only the spellings listed here match, apart from case: "UTF-8" is found, "utf8" is not. The
// windows names carry their code page in the name, and iso-8859-n stands at 28590 + n, so
// iso-8859-5 gives 28595. No entry uses 0, which leaves it free to mean unknown.
const TXMLEncodingName XMLEncodingNames[XMLEncodingNameCount] = {
    {"shift-jis", 932},
    {"utf-16", 1200},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},
    {"iso-2022-jp", 50220},
    {"euc-jp", 51932},
    {"utf-8", 65001},
};

namespace {
// Capital and small ASCII letters lie 32 apart, so 'Q', 81, becomes 'q', 113. Anything outside A
// to Z passes unchanged, accented letters included. The sum is computed as int, hence the cast
// back.
char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
}

// Compares unit by unit without building folded copies. "UTF-8" equals "utf-8": U, T and F are
// folded, while the hyphen and the digit have to match exactly.
bool SameTextIgnoringCase(const WideString &a, const WideString &b)
{
    // Besides saving work, this check keeps b[i] in range below, because the loop is bounded by
    // the length of a alone.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    // Two empty strings also end here and count as equal.
    return true;
}

// Expands the text by hand and not with printf, so neither the number of values nor a percent sign
// inside one can upset it: values are copied and not scanned again. Code 67 with the values "b"
// and "a" gives "End tag b does not match the start tag a."
AnsiString FormatParseMessage(int parseCode, const std::vector<WideString> &values)
{
    // Code 0 has the text "%s", so for a code out of range the message is the first value alone,
    // or empty when there are no values.
    if (parseCode < 0 || parseCode >= XMLParseCodeCount)
        parseCode = 0;
    const AnsiString format = XMLParseCodeTexts[parseCode];
    AnsiString out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // The length test comes before the look at the next character, so a percent sign at the
        // very end is copied as plain text. So is one followed by anything but s.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // A placeholder without a value adds nothing, and the text around it stays. Values
            // beyond the last placeholder are ignored.
            if (next < values.size())
                out += WideToAnsi(values[next]);
            // Counts placeholders and not values used, so it moves on even when a value was
            // missing.
            ++next;
            // Skips the s; the loop's own step then passes the percent sign's place, so the text
            // goes on right after the pair.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

AnsiString NodeTypeName(uint8_t nodeType)
{
    // The type is unsigned, so an upper bound is enough. Types 13 to 255 give an empty string
    // here, and 0 gives the empty filler from the table.
    return nodeType <= 12 ? AnsiString(XMLNodeTypeNames[nodeType]) : AnsiString();
}

// Reports success apart from the character. With "amp" it sets value to 38 and returns true.
bool LookupNamedReference(const WideString &name, char16_t &value)
{
    for (const TXMLNamedReference &ref : XMLNamedReferences) {
        // The table name is turned into a WideString for each comparison, so a miss costs 101
        // conversions.
        if (SameTextIgnoringCase(name, ref.name)) {
            value = ref.value;
            return true;
        }
    }
    // Value has not been written at this point, so the caller's variable keeps what it held
    // before.
    return false;
}

// The table holds narrow strings, so each name is widened before it is compared. "ISO-8859-2"
// gives 28592.
uint16_t CodePageOfEncodingName(const WideString &name)
{
    for (const TXMLEncodingName &entry : XMLEncodingNames)
        if (SameTextIgnoringCase(name, WideLiteral(entry.name)))
            return entry.codePage;
    // Callers must test for 0 before using the result as a code page; an empty name ends here too.
    return 0;
}
