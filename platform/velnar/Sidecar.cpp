#include "Sidecar.h"

#include "RegularFile.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <sstream>

namespace velnar {

Sidecar Sidecar::load(const std::string &path)
{
    Sidecar s;
    std::string text;
    // A link under the name is not followed: its target is nobody's letters.
    RegularFile::read(path, text, O_NOFOLLOW);
    std::istringstream in(text);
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

std::string Sidecar::text() const
{
    std::ostringstream out;
    out << "# drive letters and boot-time marks of the image beside this file\n";
    for (const auto &l : letters)
        out << "letter " << l.first << ' ' << l.second << '\n';
    for (uint64_t s : inUse)
        out << "inuse " << s << '\n';
    return out.str();
}

static std::string tempFor(const std::string &path)
{
    return path + ".tmp";
}

bool Sidecar::prepareText(const std::string &path, const std::string &text)
{
    const std::string tmp = tempFor(path);
    // Made new, never through a link. One left by a killed commit of this engine is its own and
    // goes; anything else under the name (a link, another user's file, a FIFO, a folder) fails
    // the commit before it changes anything.
    int fd = RegularFile::create(tmp);
    if (fd < 0 && errno == EEXIST) {
        std::string why;
        const int old = RegularFile::open(tmp, O_RDONLY | O_NOFOLLOW);
        const bool stale = old >= 0 && RegularFile::ownFile(old, why) && RegularFile::removeIfSame(tmp, old);
        if (old >= 0)
            ::close(old);
        if (stale)
            fd = RegularFile::create(tmp);
    }
    if (fd < 0)
        return false;
    bool ok = volumes::ByteRange::writeAt(fd, 0, text.data(), text.size()) == 0;
    // Others read the letters; only the engine writes them.
    ok = ok && ::fchmod(fd, 0644) == 0;
    ok = ok && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = error; // the caller tells a full host from a failing disk by it
    }
    return ok;
}

bool Sidecar::commitText(const std::string &path)
{
    const std::string tmp = tempFor(path);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void Sidecar::dropText(const std::string &path)
{
    ::unlink(tempFor(path).c_str());
}

bool Sidecar::writeText(const std::string &path, const std::string &text)
{
    return prepareText(path, text) && commitText(path);
}

char Sidecar::letterAt(uint64_t start) const
{
    auto it = letters.find(start);
    return it == letters.end() ? 0 : it->second;
}

} // namespace velnar
