#include "Sidecar.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velnar {

Sidecar Sidecar::load(const std::string &path)
{
    Sidecar s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        unsigned long long start = 0;
        if (!(words >> key >> start))
            continue;
        if (key == "letter") {
            std::string letter;
            if (words >> letter && letter.size() == 1 && letter[0] >= 'C' && letter[0] <= 'Z')
                s.letters[start] = letter[0];
        } else if (key == "inuse") {
            s.inUse.insert(start);
        }
    }
    return s;
}

bool Sidecar::save(const std::string &path) const
{
    // Written aside and renamed so a crash never leaves half a file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out)
            return false;
        out << "# drive letters and boot-time marks of the image beside this file\n";
        for (const auto &l : letters)
            out << "letter " << l.first << ' ' << l.second << '\n';
        for (uint64_t s : inUse)
            out << "inuse " << s << '\n';
        if (!out.flush())
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

char Sidecar::letterAt(uint64_t start) const
{
    auto it = letters.find(start);
    return it == letters.end() ? 0 : it->second;
}

} // namespace velnar
