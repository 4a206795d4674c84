/*
 * Reads and edits ini files by loading the whole file into a list of lines, finding the section
 * and key there and, for a change, writing all lines back. Each line keeps its text apart from its
 * line end, so untouched lines return byte for byte. A lock shared by all calls covers the load of
 * a read, and the whole load, edit and store of a write. The W functions convert their texts and
 * go through the A functions, which do the locking.
 */
#include "Win32Profile.h"

#include "Win32Error.h"
#include "Win32Path.h"
#include "Win32Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Calls from several threads must not interleave their read-modify-write of one file.
// A plain pthread mutex: constant-initialised, nothing to destroy at unload.
pthread_mutex_t s_profileLock = PTHREAD_MUTEX_INITIALIZER;

// Holds the lock for the length of a scope. The mutex isn't recursive, so code that holds it must
// not call the public functions of this layer's profile interface.
class ProfileLock
{
public:
    ProfileLock() { pthread_mutex_lock(&s_profileLock); }
    ~ProfileLock() { pthread_mutex_unlock(&s_profileLock); }
};

const char kBom[] = "\xEF\xBB\xBF";

// One line of the file. The end is kept as found, usually "\n" or "\r\n", and is empty for a last
// line that has none; text plus eol gives back the original bytes.
struct Line
{
    std::string text;
    std::string eol;
};

// The order mark is kept as a flag and not in the first line, where it would hide a section
// header.
struct Profile
{
    bool bom = false;
    std::vector<Line> lines;
};

std::string Trim(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Folds only the ASCII letters, whatever the locale; the bytes of other UTF-8 characters have to
// match exactly.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// "[name]" gives name; text after the closing bracket is ignored.
bool SectionOf(const Line &line, std::string &name)
{
    const std::string t = Trim(line.text);
    if (t.empty() || t[0] != '[')
        return false;
    const size_t close = t.find(']');
    // In "[ab]" the bracket is at 3, so 2 characters are taken from position 1. Without a closing
    // bracket the rest of the line is the name.
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

bool KeyOf(const Line &line, std::string &key, std::string &value)
{
    const std::string t = Trim(line.text);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    // The first "=" divides the line, so "url=a=b" has the key "url" and the value "a=b". Lines
    // without one aren't keys and are passed over.
    const size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

bool ReadProfile(const std::string &path, Profile &profile, bool &exists)
{
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file is a success with exists false and no lines, which lets a write create it.
    // Other errors are failures.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    exists = true;
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const bool ok = n == 0;
            ::close(fd);
            if (!ok)
                return false;
            break;
        }
        bytes.append(chunk, size_t(n));
    }
    if (bytes.compare(0, 3, kBom) == 0) {
        profile.bom = true;
        bytes.erase(0, 3);
    }
    size_t pos = 0;
    // "a\r\nb" gives "a" with "\r\n" and "b" with an empty end. A final newline doesn't produce an
    // extra empty line.
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        Line line;
        if (end == std::string::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.text = bytes.substr(pos, end - pos);
            line.eol = "\n";
            pos = end + 1;
        }
        // The carriage return belongs to the line end; left in the text, it would end up at the
        // end of values.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.eol = "\r" + line.eol;
        }
        profile.lines.push_back(line);
    }
    return true;
}

bool WriteProfile(const std::string &path, const Profile &profile)
{
    std::string bytes = profile.bom ? kBom : "";
    for (const Line &line : profile.lines)
        bytes += line.text + line.eol;
    // In place, not through a temporary file: a read-only file must refuse the write, and its
    // owner, links and permissions stay as they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than it was given, so the loop goes on from what was done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetLastErrorFromErrno();
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    // The file was opened without truncation, so a shorter text leaves old bytes behind it: going
    // from 100 bytes to 80, the last 20 are cut off here.
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::close(fd) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// New lines take the style of the first line that has an end; an empty or new file gets "\r\n".
std::string LineEnd(const Profile &profile)
{
    for (const Line &line : profile.lines)
        if (!line.eol.empty())
            return line.eol;
    return "\r\n";
}

// Index of the header of the first section called name, or -1; end is one past its last line.
int FindSection(const Profile &profile, const std::string &name, size_t &end)
{
    // For "[A]", "x=1", "[B]" a search for "a" returns 0 with end 2. A later section of the same
    // name isn't looked at, and end is left unset when nothing is found.
    std::string current;
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        if (SectionOf(profile.lines[i], current) && SameName(current, name)) {
            end = i + 1;
            std::string other;
            while (end < profile.lines.size() && !SectionOf(profile.lines[end], other))
                ++end;
            return int(i);
        }
    }
    return -1;
}

std::string Unquote(const std::string &value)
{
    // The length test keeps a value that is a single quote character from counting as its own
    // pair.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

DWORD CopyOut(const std::string &text, char *buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const DWORD n = DWORD(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

// Null stays null, because the A functions give it a meaning of its own. The result points into
// storage, so each text needs its own string that outlives the call.
const char *Convert(const WCHAR *text, std::string &storage)
{
    if (!text)
        return nullptr;
    storage = WideToAnsiText(text);
    return storage.c_str();
}
}

DWORD GetPrivateProfileStringA(const char *section, const char *key, const char *defaultValue,
                               char *buffer, DWORD size, const char *fileName)
{
    std::string result = defaultValue ? defaultValue : "";
    // For a default of only blanks the search gives npos, and npos + 1 wraps to 0, which erases
    // everything.
    result.erase(result.find_last_not_of(" \t") + 1);
    if (!section || !key || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Copies an empty string so that the caller's buffer is terminated on failure too.
        return CopyOut(std::string(), buffer, size);
    }
    Profile profile;
    bool exists = false;
    {
        // Only the load needs the lock; the search works on a private copy. A failed load leaves
        // no lines, so the default is returned.
        ProfileLock lock;
        ReadProfile(PosixPath(fileName), profile, exists);
    }
    SetLastError(exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    size_t end = 0;
    const int header = FindSection(profile, section, end);
    if (header >= 0) {
        std::string k, v;
        for (size_t i = size_t(header) + 1; i < end; ++i) {
            if (KeyOf(profile.lines[i], k, v) && SameName(k, key)) {
                // A key that is present with nothing after the "=" gives an empty result, not the
                // default.
                result = Unquote(v);
                break;
            }
        }
    }
    return CopyOut(result, buffer, size);
}

DWORD GetPrivateProfileStringW(const WCHAR *section, const WCHAR *key, const WCHAR *defaultValue,
                               WCHAR *buffer, DWORD size, const WCHAR *fileName)
{
    std::string s, k, d, f;
    const char *as = Convert(section, s), *ak = Convert(key, k), *ad = Convert(defaultValue, d),
               *af = Convert(fileName, f);
    // Ask for everything, then cut in wide characters: the limit counts characters of the
    // caller's buffer, not UTF-8 bytes.
    std::vector<char> ansi(1 << 16);
    const DWORD n = GetPrivateProfileStringA(as, ak, ad, ansi.data(), DWORD(ansi.size()), af);
    const std::u16string wide = AnsiToWideText(std::string(ansi.data(), n));
    if (!buffer || size == 0)
        return 0;
    const DWORD count = DWORD(std::min<size_t>(wide.size(), size - 1));
    std::memcpy(buffer, wide.data(), count * sizeof(WCHAR));
    buffer[count] = 0;
    return count;
}

BOOL WritePrivateProfileStringA(const char *section, const char *key, const char *value,
                                const char *fileName)
{
    if (!section && !key && !value)
        return FALSE; // a flush: everything is already on disk
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = PosixPath(fileName);
    // Held to the end of the function: another thread writing between the load and the store would
    // have its change overwritten.
    ProfileLock lock;
    Profile profile;
    bool exists = false;
    // Must stop here: storing a profile that wasn't loaded would wipe the existing contents.
    if (!ReadProfile(path, profile, exists)) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    const std::string eol = LineEnd(profile);
    size_t end = 0;
    const int header = FindSection(profile, section, end);

    if (!key) {
        // Removing what isn't there succeeds without a write, so no file is created for it.
        if (header < 0)
            return TRUE;
        // Takes the header and everything up to the next header, comments and blank lines
        // included.
        profile.lines.erase(profile.lines.begin() + header, profile.lines.begin() + long(end));
        return WriteProfile(path, profile);
    }
    if (header >= 0) {
        std::string k, v;
        for (size_t i = size_t(header) + 1; i < end; ++i) {
            Line &line = profile.lines[i];
            if (!KeyOf(line, k, v) || !SameName(k, key))
                continue;
            if (!value) {
                profile.lines.erase(profile.lines.begin() + long(i));
            } else {
                const size_t indent = line.text.find_first_not_of(" \t");
                // Keeps the indent and the key's spelling in the file, but not the blanks around
                // "=": setting "name" to "new" turns "  Name = old" into "  Name=new".
                line.text = line.text.substr(0, indent) + k + "=" + value;
            }
            return WriteProfile(path, profile);
        }
        if (!value)
            return TRUE;
        // Steps back over blank lines at the end of the section, so the gap before the next header
        // stays below the new key. For "[A]", "x=1", "", "[B]" it goes from 3 to 2; it never
        // passes the header.
        size_t at = end;
        while (at > size_t(header) + 1 && Trim(profile.lines[at - 1].text).empty())
            --at;
        // A last line without an end would otherwise run together with the new one.
        if (profile.lines[at - 1].eol.empty())
            profile.lines[at - 1].eol = eol;
        profile.lines.insert(profile.lines.begin() + long(at), Line{std::string(key) + "=" + value, eol});
        return WriteProfile(path, profile);
    }
    if (!value)
        return TRUE;
    if (!profile.lines.empty() && profile.lines.back().eol.empty())
        profile.lines.back().eol = eol;
    profile.lines.push_back(Line{"[" + std::string(section) + "]", eol});
    profile.lines.push_back(Line{std::string(key) + "=" + value, eol});
    return WriteProfile(path, profile);
}

BOOL WritePrivateProfileStringW(const WCHAR *section, const WCHAR *key, const WCHAR *value,
                                const WCHAR *fileName)
{
    std::string s, k, v, f;
    return WritePrivateProfileStringA(Convert(section, s), Convert(key, k), Convert(value, v),
                                      Convert(fileName, f));
}
