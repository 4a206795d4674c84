/*
 * Declares a plain record behind a counted interface: the getters return what the last Fill
 * stored, and the zero defaults equal the state after Clear.
 */
#pragma once
// Why the last load of a document failed.

#include "xml/TXMLInterfacedObject.h"
#include "xml/XMLInterfaces.h"

class TXMLParseError : public TXMLInterfacedObject, public virtual IXMLParseError
{
public:
    TXMLParseError();
    ~TXMLParseError() override;

    int32_t QueryInterface(const TXMLGuid &iid, void **object) override;

    int32_t ErrorCode() override { return m_errorCode; }
    int32_t FilePosition() override { return m_filePosition; }
    int32_t Line() override { return m_line; }
    int32_t LinePosition() override { return m_linePosition; }
    AnsiString Reason() override { return m_reason; }
    WideString SourceText() override { return m_sourceText; }
    AnsiString Url() override { return m_url; }

    void Clear();
    // Takes all the details together, so position, reason and source text describe the same
    // failure and nothing remains of an earlier one.
    void Fill(int32_t errorCode, int32_t filePosition, int32_t line, int32_t linePosition, const AnsiString &reason,
              const WideString &sourceText, const AnsiString &url);

private:
    // Zero stands for no error here, both in a new object and after Clear.
    int32_t m_errorCode = 0;
    int32_t m_filePosition = 0;
    int32_t m_line = 0;
    int32_t m_linePosition = 0;
    AnsiString m_reason;
    WideString m_sourceText;
    AnsiString m_url;
};
