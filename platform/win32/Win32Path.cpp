#include "Win32Path.h"

#include <algorithm>

std::string PosixPath(const std::string &dosPath)
{
    std::string out = dosPath;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string DosPath(const std::string &posixPath)
{
    std::string out = posixPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}
