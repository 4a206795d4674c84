/*
 * Builds an error either from codes, formatting its text, or from a ready message, leaving both
 * codes 0.
 */
#include "xml/EXMLException.h"

#include "xml/XMLMessages.h"

EXMLException::EXMLException(int domCode, int parseCode, const std::vector<WideString> &values)
    : Exception(FormatParseMessage(parseCode, values)), m_domCode(domCode), m_parseCode(parseCode)
{
}

EXMLException::EXMLException(const AnsiString &message) : Exception(message)
{
}

EXMLException::~EXMLException() = default;
