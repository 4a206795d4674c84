#pragma once
// One configuration ini: its file and a default section. Reads and writes always name their
// section; an empty FileName means "not open".

#include "framework/DateUtils.h"
#include "framework/SysUtils.h"

#include <cstdint>

struct TConfig
{
    WideString FileName;
    WideString Section;

    TConfig &Init(const WideString &fileName, const WideString &section);
    // Does nothing while no file is open.
    void Flush() const;
    TDateTime ReadDateTime(const WideString &section, const WideString &key, TDateTime defaultValue) const;
    int32_t ReadInteger(const WideString &section, const WideString &key, int32_t defaultValue) const;
    AnsiString ReadString(const AnsiString &section, const AnsiString &key, const AnsiString &defaultValue) const;
    // Raises when the file cannot be written.
    void WriteString(const AnsiString &section, const AnsiString &key, const AnsiString &value) const;
};
