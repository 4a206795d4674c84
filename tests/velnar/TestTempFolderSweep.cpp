// The start-up sweep of abandoned velnar-tmp-* folders in a temporary folder anyone may write to:
// it removes what a killed engine left, and never reaches through a planted link or into another
// user's folder.
#include "Engine.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool present(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Points TMPDIR elsewhere for one scope.
class TmpDirScope {
public:
    explicit TmpDirScope(const std::string &dir)
    {
        const char *old = std::getenv("TMPDIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDirScope()
    {
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    bool m_had = false;
    std::string m_old;
};

struct Candidate {
    const char *name;
    bool needsRoot;  // making a folder of another user
    bool removed;    // what the sweep should do with the candidate itself
    // Plants the candidate at tmp/name; victims go to targets/ and are named in victims.
    std::function<void(const std::string &tmp, const std::string &targets, std::vector<std::string> &victims)> plant;
};

const std::vector<Candidate> &candidates()
{
    static const std::vector<Candidate> all = {
        {"velnar-tmp-planted", false, false,
         [](const std::string &tmp, const std::string &targets, std::vector<std::string> &victims) {
             const std::string folder = targets + "/folder";
             ::mkdir(folder.c_str(), 0755);
             for (const char *f : {"a.txt", "b.bin"}) {
                 writeFile(folder + "/" + f, std::string("precious ") + f);
                 victims.push_back(folder + "/" + f);
             }
             ASSERT_EQ(::symlink(folder.c_str(), (tmp + "/velnar-tmp-planted").c_str()), 0);
         }},
        {"velnar-tmp-foreign", true, false,
         [](const std::string &tmp, const std::string &, std::vector<std::string> &victims) {
             const std::string folder = tmp + "/velnar-tmp-foreign";
             ::mkdir(folder.c_str(), 0755);
             writeFile(folder + "/c.txt", "another user's copy");
             victims.push_back(folder + "/c.txt");
             ASSERT_EQ(::chown((folder + "/c.txt").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         }},
        // Left by an engine killed before it locked its folder: the folder goes, but a link in it
        // is removed as a link.
        {"velnar-tmp-1-abandon", false, true,
         [](const std::string &tmp, const std::string &targets, std::vector<std::string> &victims) {
             const std::string folder = tmp + "/velnar-tmp-1-abandon";
             ::mkdir(folder.c_str(), 0700);
             writeFile(folder + "/velnar-part-000001", "a stale copy");
             writeFile(targets + "/victim.txt", "linked from inside");
             victims.push_back(targets + "/victim.txt");
             ASSERT_EQ(::symlink((targets + "/victim.txt").c_str(), (folder + "/velnar-part-link").c_str()), 0);
         }},
        {"velnar-tmp-2-linklock", false, false,
         [](const std::string &tmp, const std::string &targets, std::vector<std::string> &victims) {
             const std::string folder = tmp + "/velnar-tmp-2-linklock";
             ::mkdir(folder.c_str(), 0700);
             writeFile(targets + "/lock-target.txt", "a lock nobody holds");
             victims.push_back(targets + "/lock-target.txt");
             writeFile(folder + "/kept.txt", "kept");
             victims.push_back(folder + "/kept.txt");
             ASSERT_EQ(::symlink((targets + "/lock-target.txt").c_str(), (folder + "/owner.lock").c_str()), 0);
         }},
        // A FIFO for a lock file would hold an opener that waits for a writer for good.
        {"velnar-tmp-3-fifolock", false, false,
         [](const std::string &tmp, const std::string &, std::vector<std::string> &victims) {
             const std::string folder = tmp + "/velnar-tmp-3-fifolock";
             ::mkdir(folder.c_str(), 0700);
             writeFile(folder + "/kept.txt", "kept");
             victims.push_back(folder + "/kept.txt");
             ASSERT_EQ(::mkfifo((folder + "/owner.lock").c_str(), 0600), 0);
         }},
    };
    return all;
}

} // namespace

TEST(TempFolderSweep, RemovesAbandonedFoldersAndNothingALinkOrAnotherUserHolds)
{
    ImageBuilder scratch(1, "unused.img");
    const std::string dir = scratch.path().substr(0, scratch.path().rfind('/'));
    const std::string tmp = dir + "/tmp";
    const std::string targets = dir + "/targets";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(targets.c_str(), 0700), 0);

    std::vector<std::string> victims;
    std::vector<const Candidate *> planted;
    for (const Candidate &c : candidates()) {
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        c.plant(tmp, targets, victims);
        planted.push_back(&c);
    }
    ASSERT_FALSE(HasFatalFailure());
    std::map<std::string, std::string> before;
    for (const std::string &v : victims)
        before[v] = readFile(v);

    {
        TmpDirScope scope(tmp);
        velnar::Engine engine(std::vector<std::string>{});
    }

    for (const Candidate *c : planted)
        EXPECT_EQ(present(tmp + "/" + c->name), !c->removed) << c->name;
    for (const auto &v : before)
        EXPECT_EQ(readFile(v.first), v.second) << v.first;
}
