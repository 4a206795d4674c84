#pragma once
// A DOM or parse error: a DOM code (1 to 10, 0 for none) and a parse code whose text, formatted
// with the values of the error, is the message.

#include "framework/Exception.h"
#include "framework/SysUtils.h"

#include <vector>

// DOM codes
constexpr int INDEX_SIZE_ERR = 1;
constexpr int DOMSTRING_SIZE_ERR = 2;
constexpr int HIERARCHY_REQUEST_ERR = 3;
constexpr int WRONG_DOCUMENT_ERR = 4;
constexpr int INVALID_CHARACTER_ERR = 5;
constexpr int NO_DATA_ALLOWED_ERR = 6;
constexpr int NO_MODIFICATION_ALLOWED_ERR = 7;
constexpr int NOT_FOUND_ERR = 8;
constexpr int NOT_SUPPORTED_ERR = 9;
constexpr int INUSE_ATTRIBUTE_ERR = 10;

class EXMLException : public Exception
{
public:
    EXMLException(int domCode, int parseCode, const std::vector<WideString> &values = {});
    // An error with a message of its own.
    explicit EXMLException(const AnsiString &message);
    ~EXMLException() override;

    int DomCode() const { return m_domCode; }
    int ParseCode() const { return m_parseCode; }

private:
    int m_domCode = 0;
    int m_parseCode = 0;
};
