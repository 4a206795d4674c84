/*
 * Passes each read and write to the ini helpers along with the stored file name, so the object
 * keeps no open handle and no cached values. Init comes first: until it runs, FileName is empty
 * and Flush has nothing to act on. A second Init simply points the object at another file, without
 * flushing the earlier one.
 */
#include "config/TConfig.h"

#include "config/IniUtils.h"

TConfig &TConfig::Init(const WideString &fileName, const WideString &section)
{
    FileName = fileName;
    Section = section;
    return *this;
}

void TConfig::Flush() const
{
    if (!FileName.empty())
        FlushIniFile(FileName);
}

TDateTime TConfig::ReadDateTime(const WideString &section, const WideString &key, TDateTime defaultValue) const
{
    return ReadIniDateTime(FileName, section, key, defaultValue);
}

int32_t TConfig::ReadInteger(const WideString &section, const WideString &key, int32_t defaultValue) const
{
    return ReadIniInteger(FileName, section, key, defaultValue);
}

AnsiString TConfig::ReadString(const AnsiString &section, const AnsiString &key,
                               const AnsiString &defaultValue) const
{
    // Only the file name needs converting here, because section, key and value are already
    // AnsiString.
    return ReadIniStringA(WideToAnsi(FileName), section, key, defaultValue);
}

void TConfig::WriteString(const AnsiString &section, const AnsiString &key, const AnsiString &value) const
{
    WriteIniString(WideToAnsi(FileName), section, key, value);
}
