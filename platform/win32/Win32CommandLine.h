#pragma once
// The command-line token rule shared by the program's own arguments and by the parameters that
// ShellExecute hands to a program it starts.

#include "Win32Types.h"

#include <string>

// Reads one token of text starting at pos and leaves pos after its last character: characters
// 1 to 32 and pairs of double quotes are skipped first; then characters above 32 are copied,
// where a double quote opens a run copied without its quotes up to the next double quote or the
// end (spaces inside stay); a character of 32 or below outside such a run ends the token. At
// most maxLength characters are kept; the rest of an overlong token is skipped.
std::u16string NextCommandLineToken(const std::u16string &text, size_t &pos, size_t maxLength = 4096);

// The process's command line, as the system would give it: the arguments joined by blanks,
// each one that holds a blank or is empty put in double quotes.
const WCHAR *GetCommandLineW();
const char *GetCommandLineA();
// Frees the copy the two calls above keep; the library's unload routine calls it so that an
// unloaded library leaves nothing behind. The next call builds the copy again.
void ReleaseCommandLine();
