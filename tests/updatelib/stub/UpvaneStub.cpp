// Stands in for the updater: records its working folder and arguments in
// "upvane-record.txt" beside itself, one per line ("cwd=", then "arg=" for each), and ends.
// The record appears whole (written aside, then renamed) so a reader never sees half of it.

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 2;
    std::string folder(self, size_t(n));
    folder = folder.substr(0, folder.rfind('/') + 1);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof(cwd)))
        return 3;

    std::string record = std::string("cwd=") + cwd + "\n";
    for (int i = 1; i < argc; ++i)
        record += std::string("arg=") + argv[i] + "\n";

    const std::string partial = folder + "upvane-record.partial";
    FILE *out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return 4;
    std::fwrite(record.data(), 1, record.size(), out);
    if (std::fclose(out) != 0)
        return 5;
    return std::rename(partial.c_str(), (folder + "upvane-record.txt").c_str()) == 0 ? 0 : 6;
}
