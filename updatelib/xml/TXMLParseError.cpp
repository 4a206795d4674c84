/*
 * Stores the details of one parse failure, which Fill overwrites as a whole and Clear resets to
 * zeros and empty strings.
 */
#include "xml/TXMLParseError.h"

TXMLParseError::TXMLParseError() = default;
TXMLParseError::~TXMLParseError() = default;

int32_t TXMLParseError::QueryInterface(const TXMLGuid &iid, void **object)
{
    *object = nullptr;
    if (!(iid == IXMLParseError::IID))
        return XML_E_NOINTERFACE;
    // The reference is counted for the receiver, which has to adopt it as XMLSupports does. The
    // cast matters because XMLSupports turns the void pointer straight back into the interface
    // type.
    _AddRef();
    *object = static_cast<IXMLParseError *>(this);
    return XML_S_OK;
}

void TXMLParseError::Clear()
{
    Fill(0, 0, 0, 0, AnsiString(), WideString(), AnsiString());
}

void TXMLParseError::Fill(int32_t errorCode, int32_t filePosition, int32_t line, int32_t linePosition,
                          const AnsiString &reason, const WideString &sourceText, const AnsiString &url)
{
    m_errorCode = errorCode;
    m_filePosition = filePosition;
    m_line = line;
    m_linePosition = linePosition;
    m_reason = reason;
    m_sourceText = sourceText;
    m_url = url;
}
