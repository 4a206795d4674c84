/*
 * Swaps one separator for the other on a copy of the string; drive letters, colons and everything
 * else pass through, so the length never changes.
 */
#include "Win32Path.h"

#include <algorithm>

std::string PosixPath(const std::string &dosPath)
{
    std::string out = dosPath;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::u16string PosixPath(const std::u16string &dosPath)
{
    std::u16string out = dosPath;
    std::replace(out.begin(), out.end(), u'\\', u'/');
    return out;
}

std::string DosPath(const std::string &posixPath)
{
    std::string out = posixPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}
