/*
 * Holds the line break conversion for character data and the editing methods, which all throw
 * EAssertionFailed; text is changed as a whole through SetData.
 */
#include "xml/TXMLCharacterData.h"

#include "xml/EAssertionFailed.h"

TXMLCharacterData::TXMLCharacterData(TXMLNodeType nodeType, const WideString &nodeName) : TXMLNode(nodeType, nodeName)
{
}

TXMLCharacterData::~TXMLCharacterData() = default;

void TXMLCharacterData::AppendData(const WideString &)
{
    throw EAssertionFailed("NYI - AppendData");
}

void TXMLCharacterData::DeleteData(int32_t, int32_t)
{
    throw EAssertionFailed("NYI - DeleteData");
}

void TXMLCharacterData::InsertData(int32_t, const WideString &)
{
    throw EAssertionFailed("NYI - InsertData");
}

void TXMLCharacterData::ReplaceData(int32_t, int32_t, const WideString &)
{
    throw EAssertionFailed("NYI - ReplaceData");
}

WideString TXMLCharacterData::SubstringData(int32_t, int32_t)
{
    throw EAssertionFailed("NYI - SubstringData");
}

WideString TXMLCharacterData::NormalizeLineBreaks(const WideString &value)
{
    WideString out;
    // The result is never longer than the input.
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\r') {
            out += u'\n';
            // The LF of a pair is skipped so that it doesn't count twice: "a\r\n\rb" becomes
            // "a\n\nb". A CR at the very end is handled by the bounds test.
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}
