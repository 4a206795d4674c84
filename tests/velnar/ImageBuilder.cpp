/*
 * Builds a sparse disk image in a temporary folder, fills it by raw writes or through command-line
 * tools, and reads it back as a partition list or a digest. The constructor makes the folder and
 * file, and the destructor removes both. Each write opens the image by path and closes it again,
 * so shell tools and direct writes can alternate on the same file. File systems are made in a
 * scratch file first, then copied to their sector offset.
 */
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

std::string runShell(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(("PATH=/usr/sbin:/sbin:$PATH; " + command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = pclose(pipe);
    // The caller may pass no status pointer. A shell that did not exit normally is reported as -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

ImageBuilder::~ImageBuilder()
{
    // The folder goes to rm -rf, so it is removed only if its path carries the name pattern the
    // constructor used.
    if (!m_dir.empty() && m_dir.find("/velnar-test-") != std::string::npos)
        runShell("rm -rf '" + m_dir + "'");
}

ImageBuilder::ImageBuilder(uint64_t sectors, const std::string &name) : m_sectors(sectors)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/velnar-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(&templ[0]))
        ADD_FAILURE() << "mkdtemp failed";
    m_dir = templ;
    m_path = m_dir + "/" + name;
    int fd = ::open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // Extending the file writes no data, so it reads as zeros while taking almost no space; 2048
    // sectors give 1 MiB.
    if (fd < 0 || ftruncate(fd, off_t(sectors * 512)) != 0)
        ADD_FAILURE() << "cannot create " << m_path;
    if (fd >= 0)
        ::close(fd);
}

void ImageBuilder::bytes(uint64_t offset, const std::vector<uint8_t> &data)
{
    int fd = ::open(m_path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), off_t(offset)), ssize_t(data.size()));
    ::close(fd);
}

void ImageBuilder::slot(uint64_t tableSector, int index, uint8_t status, uint8_t type, uint32_t start, uint32_t count)
{
    // The cylinder, head and sector fields stay zero; only the status, type, start and count are
    // filled in.
    std::vector<uint8_t> e(16, 0);
    e[0] = status;
    e[4] = type;
    // Both numbers are stored lowest byte first: a start of 2048 (0x800) becomes 00 08 00 00.
    for (int i = 0; i < 4; ++i) {
        e[size_t(8 + i)] = uint8_t(start >> (8 * i));
        e[size_t(12 + i)] = uint8_t(count >> (8 * i));
    }
    // The four slots begin at byte 446 of the sector, so index 1 in sector 0 lands at byte 462.
    bytes(tableSector * 512 + 446 + uint64_t(index) * 16, e);
    signature(tableSector);
}

void ImageBuilder::signature(uint64_t tableSector, bool valid)
{
    bytes(tableSector * 512 + 510, valid ? std::vector<uint8_t>{0x55, 0xAA} : std::vector<uint8_t>{0x55, 0xAB});
}

void ImageBuilder::truncateTo(uint64_t bytes)
{
    ASSERT_EQ(::truncate(m_path.c_str(), off_t(bytes)), 0);
}

void ImageBuilder::sfdisk(const std::string &script)
{
    const std::string file = m_dir + "/layout.sfdisk";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before sfdisk reads it.
    std::ofstream(file) << "label: dos\nunit: sectors\n" << script;
    int status = 0;
    const std::string out = runShell("sfdisk --no-reread --no-tell-kernel -q '" + m_path + "' < '" + file + "'", &status);
    ASSERT_EQ(status, 0) << out;
}

std::string ImageBuilder::dumpText() const
{
    return runShell("sfdisk --dump '" + m_path + "'");
}

std::vector<DumpedPartition> ImageBuilder::dump() const
{
    return parseDump(dumpText());
}

std::vector<DumpedPartition> parseDump(const std::string &listing)
{
    std::vector<DumpedPartition> out;
    std::istringstream lines(listing);
    std::string line;
    // The lazy prefix lets the number keep all its digits: a line beginning "disk.img12 : start="
    // gives 12, where a greedy prefix would leave only 2. Header lines don't match and are
    // skipped.
    const std::regex re(R"(^.*?(\d+) : start=\s*(\d+), size=\s*(\d+), type=([0-9a-fA-F]+)(, bootable)?)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, re))
            continue;
        DumpedPartition p;
        p.number = std::stoi(m[1]);
        p.start = std::stoull(m[2]);
        p.size = std::stoull(m[3]);
        // The type is printed in hexadecimal, so "83" becomes 131.
        p.type = unsigned(std::stoul(m[4], nullptr, 16));
        p.bootable = m[5].matched;
        out.push_back(p);
    }
    return out;
}

void ImageBuilder::makeFileSystem(const std::string &kind, uint64_t start, uint64_t length, const std::string &label)
{
    const std::string tmp = m_dir + "/fs.tmp";
    // The steps are joined with && so that a failing tool stops the copy and its status reaches
    // the assertion. FAT and NTFS are also told their start sector, which their boot sectors
    // record; ext2 is not, and it takes any other kind too.
    std::string cmd = "rm -f '" + tmp + "' && truncate -s " + std::to_string(length * 512) + " '" + tmp + "' && ";
    if (kind == "fat16")
        cmd += "mkfs.fat -F 16 -n '" + label + "' -h " + std::to_string(start) + " '" + tmp + "'";
    else if (kind == "fat32")
        cmd += "mkfs.fat -F 32 -n '" + label + "' -h " + std::to_string(start) + " '" + tmp + "'";
    else if (kind == "ntfs")
        cmd += "mkntfs -F -Q -q -L '" + label + "' -p " + std::to_string(start) + " -H 255 -S 63 '" + tmp + "'";
    else
        cmd += "mkfs.ext2 -F -q -L '" + label + "' '" + tmp + "'";
    // seek_bytes makes the seek count bytes instead of 1 MiB blocks, so start sector 63 means byte
    // 32256. notrunc keeps the image beyond the copied part, and sparse seeks over zero blocks
    // instead of writing them.
    cmd += " && dd if='" + tmp + "' of='" + m_path + "' bs=1M oflag=seek_bytes seek=" + std::to_string(start * 512)
           + " conv=notrunc,sparse status=none && rm -f '" + tmp + "'";
    int status = 0;
    const std::string out = runShell(cmd, &status);
    ASSERT_EQ(status, 0) << out;
}

std::string ImageBuilder::digest() const
{
    // Sparse images are mostly holes: hash the data runs and where they lie, not gigabytes of zeros.
    int fd = ::open(m_path.c_str(), O_RDONLY);
    if (fd < 0)
        return "unreadable";
    const off_t size = lseek(fd, 0, SEEK_END);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void *p, size_t n) {
        const auto *b = static_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    // The size is hashed first, so images that differ only in the length of a trailing hole get
    // different digests.
    mix(&size, sizeof size);
    std::vector<char> buf(1 << 20);
    off_t pos = 0;
    while (pos < size) {
        // This fails when no data lies past pos, which ends the loop for an empty image or a
        // trailing hole.
        off_t data = lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            break;
        // The end of the file counts as a hole, so the last data run has an end too.
        off_t hole = lseek(fd, data, SEEK_HOLE);
        for (off_t at = data; at < hole;) {
            const ssize_t n = pread(fd, buf.data(), size_t(std::min<off_t>(hole - at, off_t(buf.size()))), at);
            if (n <= 0)
                break;
            // Zero blocks inside a data run hash like holes, so punching them changes nothing.
            for (ssize_t off = 0; off < n; off += 512) {
                const size_t len = size_t(std::min<ssize_t>(512, n - off));
                bool zero = true;
                for (size_t i = 0; i < len && zero; ++i)
                    zero = buf[size_t(off) + i] == 0;
                if (!zero) {
                    // The position is hashed before the contents, so the same block at another
                    // offset changes the digest.
                    const off_t where = at + off;
                    mix(&where, sizeof where);
                    mix(buf.data() + off, len);
                }
            }
            at += n;
        }
        pos = hole;
    }
    ::close(fd);
    return std::to_string(h);
}
