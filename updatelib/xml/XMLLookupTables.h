#pragma once
// Character classes of UTF-16 code units for the XML parser, after XML 1.0 (second edition):
// production Char and the classes of Appendix B. The table lives on the heap from the library's
// load to its unload.

#include <cstdint>

constexpr uint8_t xccBaseChar = 1;
constexpr uint8_t xccCombining = 2;
constexpr uint8_t xccDigit = 4;
constexpr uint8_t xccIdeographic = 8;
constexpr uint8_t xccLetter = 16;
constexpr uint8_t xccExtender = 32;
constexpr uint8_t xccChar = 64;
constexpr uint8_t xccNameChar = 128;

struct TXMLClassRun
{
    uint8_t charClass;
    int16_t count;
};

// The runs the table is built from: consecutive code units from 0.
extern const TXMLClassRun XMLClassRuns[];
extern const int XMLClassRunCount;

void InitXMLLookupTables();
void DoneXMLLookupTables();

uint8_t XMLCharClass(char16_t c);
inline bool IsXmlLetter(char16_t c) { return (XMLCharClass(c) & xccLetter) != 0; }
inline bool IsXmlChar(char16_t c) { return (XMLCharClass(c) & xccChar) != 0; }
inline bool IsXmlNameChar(char16_t c) { return (XMLCharClass(c) & xccNameChar) != 0; }
inline bool IsXmlNameStart(char16_t c) { return c == u'_' || c == u':' || IsXmlLetter(c); }
inline bool IsXmlWhiteSpace(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
