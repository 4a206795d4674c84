#pragma once
// The base classes of the library and the token splitter that the skin code reads lists with.

#include "base/TFSEventList.h"
#include "base/TFSObjectList.h"
#include "base/TFSThread.h"
#include "base/TWideFileStream.h"
#include "framework/SysUtils.h"

#include <bitset>

typedef std::bitset<256> TCharSet;

TCharSet CharSetOf(const char *characters);

// The token of text that starts at position (1-based) and ends before the next delimiter or at
// the end; position moves past the delimiter. From a position beyond the end: an empty token,
// position unchanged.
AnsiString ExtractToken(const AnsiString &text, int &position, const TCharSet &delimiters);
