#pragma once
// Windows code names files with "\" separators; the file system here wants "/". Every call of
// this layer that takes a path maps it with PosixPath, and every path it hands back is mapped
// with DosPath, so the library's own path arithmetic (last "\" or ":") works unchanged.

#include <string>

std::string PosixPath(const std::string &dosPath);
std::u16string PosixPath(const std::u16string &dosPath);
std::string DosPath(const std::string &posixPath);
