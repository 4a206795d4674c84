#pragma once
// Private-profile (ini) files with the Windows rules the updater expects of them:
// - sections and keys match without regard to case; the first match wins;
// - a value is trimmed and loses one pair of enclosing quotes ("..." or '...');
// - a read copies at most size-1 characters plus a null and returns the count copied;
// - a write replaces the key's line in place and leaves every other line (comments, blank
//   lines, spacing, line ends) as it was; a new key goes after the last line of its section, a
//   new section to the end of the file; the file is made on the first write;
// - a write with section, key and value all null is a flush: it touches nothing and returns 0.
// Files are read as bytes ("ANSI" is UTF-8 here); a UTF-8 byte-order mark is kept.

#include "Win32Types.h"

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue,
                               char *buffer, DWORD size, const char *fileName);
DWORD GetPrivateProfileStringW(const WCHAR *section, const WCHAR *key, const WCHAR *defaultValue,
                               WCHAR *buffer, DWORD size, const WCHAR *fileName);
// A null value removes the key, a null key removes the whole section.
BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value,
                                const char *fileName);
BOOL WritePrivateProfileStringW(const WCHAR *section, const WCHAR *key, const WCHAR *value,
                                const WCHAR *fileName);
