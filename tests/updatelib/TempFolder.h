#pragma once
// A fresh folder under TMPDIR for one test, removed with its contents afterwards, with the
// small file helpers the update-library tests share.

#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    // POSIX path, no trailing "/".
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // The same path as the library's Windows-style code sees it ("\" separators).
    std::string dosPath(const std::string &name = std::string()) const;

    std::string makeFolder(const std::string &name) const;

    static void write(const std::string &path, const std::string &bytes);
    static std::string read(const std::string &path);
    static bool exists(const std::string &path);

private:
    std::string m_path;
};
