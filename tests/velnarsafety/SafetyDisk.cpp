/*
 * Builds a partitioned disk image by running command-line tools through sh, then judges it the
 * same way from outside. The constructor writes the table, fills a separate part.fs and copies it
 * into the partition's range, then keeps two references: the .orig image, which restore and asMade
 * use, and the files' sums, which problems compares with. crash replaces both references, so later
 * checks expect the extra file. The DiskImage subclasses count operations through a pointer, so
 * images given the same counter share one numbering, and they kill the process or fail writes at a
 * chosen number.
 */
#include "SafetyDisk.h"

#include "EngineInterface.h"
#include "JournalToReplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

// The added 2>&1 binds to the last command of a chain or pipe only; a caller that wants the errors
// of earlier commands in the output groups them in braces, as problems does for its extraction.
std::string sh(const std::string &command, int *status)
{
    std::string out;
    FILE *p = ::popen(("PATH=/usr/sbin:/sbin:$PATH; " + command + " 2>&1").c_str(), "r");
    if (!p) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = ::pclose(p);
    // A shell that did not exit normally gives -1, the same as one that could not be started, so a
    // test for 0 covers both.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void must(const std::string &command)
{
    int status = 0;
    const std::string out = sh(command, &status);
    if (status != 0)
        throw std::runtime_error(command + " failed: " + out);
}

std::string readRange(const std::string &path, uint64_t offset, uint64_t length)
{
    std::string bytes(length, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    uint64_t done = 0;
    while (done < length) {
        // pread may return fewer bytes than asked for, hence the loop; end of file or an error
        // stops it short, and the partial bytes are then dropped for an empty string.
        const ssize_t n = ::pread(fd, &bytes[done], length - done, off_t(offset + done));
        if (n <= 0)
            break;
        done += uint64_t(n);
    }
    ::close(fd);
    return done == length ? bytes : std::string();
}

// s must hold no single quote itself, since that would end the quoted word early.
std::string q(const std::string &s)
{
    return "'" + s + "'";
}

std::string makeTempFolder(const std::string &prefix)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("mkdtemp");
    return name.data();
}

SafetyDisk::SafetyDisk(Fs fs, uint64_t startMiB, uint64_t lengthMiB, uint64_t diskMiB, bool logical)
    : m_fs(fs), m_logical(logical)
{
    m_dir = makeTempFolder("safety");
    m_image = m_dir + "/disk.img";
    m_files = m_dir + "/files";
    const std::string part = m_dir + "/part.fs";
    // The script for sfdisk counts in sectors: 16 and 48 MiB become start=32768 and size=98304.
    const uint64_t start = startMiB * kMiB, length = lengthMiB * kMiB;
    const char *type = fs == Fs::Ext4 ? "83" : fs == Fs::Ntfs ? "7" : "c";
    // The container and the empty first logical come before the files' partition in the script,
    // which makes that partition the table's last entry, the one entry() looks for.
    const std::string container = logical ? "start=2048, size=" + std::to_string((diskMiB - 1) * kMiB)
                                                + ", type=5\\nstart=4096, size=4096, type=83\\n"
                                          : std::string();
    must("truncate -s " + std::to_string(diskMiB) + "M " + q(m_image) + " && printf 'label: dos\\n" + container + "start="
         + std::to_string(start) + ", size=" + std::to_string(length) + ", type=" + type + "\\n' | sfdisk -q " + q(m_image));

    // Files of many sizes, a few longer than the engine's copy chunk, with names all three
    // file systems keep as they are.
    must("mkdir -p " + q(m_files) + "/data");
    // One && chain, so a single file that cannot be written makes must throw.
    std::ostringstream make;
    make << "cd " << q(m_files + "/data");
    for (int i = 0; i < 24; ++i) {
        // F0, F8 and F16 are the long ones, F0 having 3145728 bytes and F8 3178504; the others run
        // from 38000 bytes (F1) to 852000 (F23).
        const uint64_t bytes = i % 8 == 0 ? (3u << 20) + 4097u * unsigned(i) : 1000u + 37000u * unsigned(i);
        make << " && head -c " << bytes << " /dev/urandom > F" << i << ".BIN";
    }
    must(make.str());

    must("truncate -s " + std::to_string(lengthMiB) + "M " + q(part));
    // The ext volume gets the whole tree and so keeps its files in /data, while NTFS and FAT get
    // them in the root; problems must extract from the same places. NTFS and FAT are also told the
    // partition's start sector.
    switch (fs) {
    case Fs::Ext4:
        must("mkfs.ext4 -q -F -L CRASH -d " + q(m_files) + " " + q(part));
        break;
    case Fs::Ntfs:
        must("mkfs.ntfs -q -F -Q -L CRASH -H 255 -S 63 -p " + std::to_string(start) + " " + q(part)
             + " && for f in " + q(m_files) + "/data/*; do ntfscp -q " + q(part) + " \"$f\" \"/$(basename \"$f\")\" || exit 1; done");
        break;
    case Fs::Fat32:
        must("mkfs.fat -F 32 -s 1 -n CRASH -h " + std::to_string(start) + " " + q(part) + " >/dev/null && mcopy -i " + q(part)
             + " " + q(m_files) + "/data/* ::/");
        break;
    }
    // notrunc keeps the table and the rest of the disk around the copied range. The .orig copy is
    // taken last, when table and volume are both in place.
    must("dd if=" + q(part) + " of=" + q(m_image) + " bs=1M seek=" + std::to_string(startMiB)
         + " conv=notrunc,sparse status=none && rm -f " + q(part) + " && cp --sparse=always " + q(m_image) + " "
         + q(m_image + ".orig"));
    // Running inside the folder keeps paths out of the list, so it can match, as plain text, the
    // one problems makes in another folder.
    m_sums = sh("cd " + q(m_files) + "/data && sha256sum * | sort");
    if (m_sums.empty())
        throw std::runtime_error("the files' sums could not be taken");
}

SafetyDisk::~SafetyDisk()
{
    sh("rm -rf " + q(m_dir));
}

void SafetyDisk::restore() const
{
    // The star stands outside the quotes so that the shell expands it. It clears whatever stands
    // beside the image under a .velnar name, such as a journal, which the next engine would
    // otherwise find; .orig does not match.
    must("rm -f " + q(m_image) + ".velnar* && cp --sparse=always " + q(m_image + ".orig") + " " + q(m_image));
}

void SafetyDisk::crash()
{
    if (m_fs != Fs::Ext4)
        throw std::runtime_error("only an ext volume has a journal to replay");
    uint64_t start = 0, length = 0;
    entry(start, length);
    // LATE.BIN is also put among the source files, so the sums taken again below include it.
    const std::string part = m_dir + "/part.fs", late = m_files + "/data/LATE.BIN";
    must("dd if=" + q(m_image) + " of=" + q(part) + " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(start * 512)
         + " count=" + std::to_string(length * 512) + " conv=sparse status=none && seq 3 9999999 | head -c 70000 > " + q(late));
    must(leaveJournalToReplay(part, late, "/data/LATE.BIN"));
    must("dd if=" + q(part) + " of=" + q(m_image) + " bs=1M oflag=seek_bytes seek=" + std::to_string(start * 512)
         + " conv=notrunc,sparse status=none && rm -f " + q(part) + " && cp --sparse=always " + q(m_image) + " "
         + q(m_image + ".orig"));
    // Both references change together: the image kept aside now has the unreplayed journal, and
    // the sums are those after its replay.
    m_sums = sh("cd " + q(m_files) + "/data && sha256sum * | sort");
    m_crashed = true;
}

bool SafetyDisk::asMade() const
{
    int status = 0;
    // cmp gives 1 for a difference and 2 for trouble such as an unreadable file; both count as not
    // as made.
    sh("cmp " + q(m_image) + " " + q(m_image + ".orig"), &status);
    return status == 0;
}

namespace {

// The start and length of the last entry of an sfdisk dump; 0 when none. Counts the entries.
size_t lastEntry(const std::string &dump, uint64_t &start, uint64_t &length)
{
    start = length = 0;
    size_t entries = 0;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long s = 0, n = 0;
        // Header lines such as "label: dos" lack this text and are passed over. The blanks in the
        // sscanf format match the padding sfdisk puts before its numbers.
        const size_t at = line.find(": start=");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, ": start= %llu, size= %llu", &s, &n) == 2) {
            start = s;
            length = n;
            ++entries;
        }
    }
    return entries;
}

} // namespace

void SafetyDisk::entry(uint64_t &start, uint64_t &length) const
{
    lastEntry(sh("sfdisk -d " + q(m_image)), start, length);
}

std::string SafetyDisk::problems() const
{
    // Each point of the fault loops asks this, so it runs as few processes as it can: one
    // dump of the table, one shell for the checker, one for the files and their sums.
    std::string out;
    int status = 0;
    const std::string dump = sh("sfdisk -d " + q(m_image), &status);
    uint64_t start = 0, length = 0;
    const size_t entries = lastEntry(dump, start, length);
    // Without the expected entries the range below would be meaningless, so this ends the check at
    // once. The container counts as an entry, hence 3 for a logical disk.
    if (status != 0 || entries != (m_logical ? 3u : 1u))
        return std::string("the table does not hold ") + (m_logical ? "the container, its two logicals" : "exactly one partition")
            + ":\n" + dump;

    // The checker and the extraction both work on a copy, so even a replay by e2fsck leaves the
    // image as it was. The checker has to run first: on a crashed volume its replay is what puts
    // LATE.BIN where debugfs can read it.
    const std::string part = m_dir + "/check.fs", got = m_dir + "/got";
    std::string check, extract;
    switch (m_fs) {
    case Fs::Ext4:
        // A crashed volume is judged as its next mount reads it, its journal replayed: the
        // replay alone repairs nothing, so anything more is a fault.
        check = (m_crashed ? "e2fsck -fy " : "e2fsck -fn ") + q(part);
        // rdump makes the data folder itself, so the empty one made beforehand is removed first.
        extract = "rmdir " + q(got) + "/data && debugfs -R 'rdump /data " + got + "' " + q(part);
        break;
    case Fs::Ntfs:
        check = "ntfsfix -n " + q(part);
        // A read-only mount reads all files in one go; where FUSE is not at hand, one by one.
        extract = "mkdir -p " + q(got) + "/mnt && if ntfs-3g -o ro " + q(part) + " " + q(got) + "/mnt 2>/dev/null; then cp "
            + q(got) + "/mnt/* " + q(got) + "/data/; umount " + q(got) + "/mnt; else for f in $(cd " + q(m_files)
            + "/data && ls); do ntfscat -f " + q(part) + " \"/$f\" > " + q(got) + "/data/$f; done; fi";
        break;
    case Fs::Fat32:
        check = "fsck.fat -n " + q(part);
        extract = "mcopy -n -i " + q(part) + " '::/*' " + q(got) + "/data/";
        break;
    }
    // The partition's range alone, so that a volume claiming more than its entry is caught.
    const std::string report = sh("rm -rf " + q(got) + " && mkdir -p " + q(got) + "/data && dd if=" + q(m_image) + " of="
                                      + q(part) + " bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(start * 512)
                                      + " count=" + std::to_string(length * 512) + " conv=sparse status=none && " + check,
                                  &status);
    if (status != 0)
        out += "the checker finds errors at sector " + std::to_string(start) + ":\n" + report + "\n";
    // The sums follow a line of their own, after whatever the extraction said.
    const std::string marker = "== sums ==\n";
    const std::string extracted = sh("{ " + extract + "; } 2>&1; echo '== sums =='; cd " + q(got)
                                     + "/data && sha256sum * 2>&1 | sort; rm -rf " + q(part) + " " + q(got));
    // The last marker is taken, so the same text in the extraction's own output would not cut the
    // list wrongly.
    const size_t at = extracted.rfind(marker);
    const std::string have = at == std::string::npos ? std::string() : extracted.substr(at + marker.size());
    if (have != m_sums)
        out += "the files differ:\nwant\n" + m_sums + "have\n" + have + extracted.substr(0, std::min<size_t>(at, 2000));
    return out;
}

void KillingImage::tick(uint64_t offset, const void *buffer, uint64_t length)
{
    // The count goes up before the comparison, so the first operation is number 1 and a killAt of
    // 0, as StepCounter passes, matches none. The half is rounded down to whole sectors: 4608
    // bytes leave 2048. Shorter writes, flushes and hole punches die with nothing done.
    if (++*m_count != m_killAt)
        return;
    // Half a write reaches the file: the way a kill in the middle of one leaves it.
    if (buffer && length >= 1024)
        DiskImage::write(offset, buffer, length / 2 / 512 * 512);
    ::raise(SIGKILL);
}

int KillingImage::write(uint64_t offset, const void *buffer, uint64_t length)
{
    tick(offset, buffer, length);
    return DiskImage::write(offset, buffer, length);
}

int KillingImage::flush()
{
    tick(0, nullptr, 0);
    return DiskImage::flush();
}

int KillingImage::punchHole(uint64_t offset, uint64_t length)
{
    tick(offset, nullptr, length);
    return DiskImage::punchHole(offset, length);
}

int StepCounter::flush()
{
    // The base call counts this flush first, so the number kept is the flush's own and can serve
    // as a killAt.
    const int rc = KillingImage::flush();
    m_flushes->push_back(*m_count);
    return rc;
}

bool killedIn(const std::function<void()> &work)
{
    // The child works on its own copy of memory, so counters it raises stay unchanged here; only
    // what it did to files is seen afterwards. A failed fork gives -1 and so false.
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int FullHostImage::write(uint64_t offset, const void *buffer, uint64_t length)
{
    const uint64_t n = ++*m_count;
    // With failAt 3, writes 1 and 2 go through and 3 returns the code without touching the image;
    // write 4 goes through again unless lasting is set.
    if (m_failAt && (n == m_failAt || (m_lasting && n > m_failAt)))
        return m_code;
    return DiskImage::write(offset, buffer, length);
}

std::string labelOf(const SafetyDisk &disk)
{
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    // The offset is in bytes and comes from entry, so on a logical disk the label is that of the
    // volume with the files, not of the container.
    std::string label = sh("blkid -p -o value -s LABEL -O " + std::to_string(start * 512) + " " + q(disk.path()));
    while (!label.empty() && label.back() == '\n')
        label.pop_back();
    return label;
}
