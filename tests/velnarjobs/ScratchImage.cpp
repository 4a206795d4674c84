/*
 * Gives a test a sparse temporary file as its disk: the constructor creates the file and opens it
 * as an image, and the destructor closes and unlinks it. The same bytes are then reached from two
 * sides, by fill through the open image and by the other helpers through command lines that name
 * the path. Those command lines go through sh, which runs them in bash and hands back the exit
 * status and the text. Offsets and lengths are in bytes throughout.
 */
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string tmpDir()
{
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Together with the process id this keeps paths apart: two images both named disk.img in one
// process end in "-1-disk.img" and "-2-disk.img".
int counter = 0;

} // namespace

ScratchImage::ScratchImage(uint64_t bytes, const std::string &name)
    : m_path(tmpDir() + "/" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name)
{
    // truncate keeps the contents of a file that already exists, so a leftover is removed first
    // and the new one reads as zeros.
    sh("rm -f '" + m_path + "' && truncate -s " + std::to_string(bytes) + " '" + m_path + "'");
    reopen();
}

ScratchImage::~ScratchImage()
{
    m_image.close();
    ::unlink(m_path.c_str());
}

void ScratchImage::reopen()
{
    m_image.close();
    EXPECT_EQ(m_image.open(m_path, true), 0) << m_path;
}

int ScratchImage::sh(const std::string &command, std::string *output)
{
    // bash for pipefail: a failing tool in front of sha256sum must fail the command.
    const std::string full = "PATH=/usr/sbin:/sbin:$PATH; export MTOOLS_SKIP_CHECK=1; (" + command + ") 2>&1";
    ::setenv("SCRATCH_COMMAND", full.c_str(), 1);
    // The command travels in the environment, so the shell that popen starts expands it once, as a
    // single argument, and leaves its quotes and dollar signs for bash.
    FILE *pipe = ::popen("exec bash -o pipefail -c \"$SCRATCH_COMMAND\"", "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    // A shell ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScratchImage::blkid(uint64_t offset, const std::string &tag) const
{
    std::string out;
    sh("blkid -p -o value -s " + tag + " -O " + std::to_string(offset) + " '" + m_path + "'", &out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

int ScratchImage::fsck(uint64_t offset, uint64_t length, std::string *output) const
{
    const std::string copy = m_path + ".part";
    sh("dd if='" + m_path + "' of='" + copy + "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(offset)
       + " count=" + std::to_string(length) + " conv=sparse status=none");
    std::string type;
    sh("blkid -p -o value -s TYPE '" + copy + "'", &type);
    // An unrecognised type runs "false", so a volume that blkid cannot name counts as a failed
    // check.
    std::string tool = "false";
    if (type.find("vfat") == 0)
        tool = "fsck.fat -n";
    else if (type.find("ntfs") == 0)
        tool = "ntfsfix -n";
    else if (type.find("ext") == 0)
        tool = "e2fsck -fn";
    const int rc = sh(tool + " '" + copy + "'", output);
    ::unlink(copy.c_str());
    return rc;
}

std::string ScratchImage::mtoolsTarget(uint64_t offset) const
{
    return "'" + m_path + "@@" + std::to_string(offset) + "'";
}

std::string ScratchImage::putFile(uint64_t offset, const std::string &name, uint64_t bytes, unsigned seed) const
{
    const std::string local = tmpDir() + "/" + name;
    std::vector<unsigned char> data(bytes);
    unsigned x = seed * 2654435761u + 1;
    for (auto &b : data) {
        x = x * 1103515245u + 12345u;
        // The low bits of this generator repeat after short periods, so the byte is taken from
        // bits 16 to 23.
        b = static_cast<unsigned char>(x >> 16);
    }
    FILE *f = std::fopen(local.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::string out;
    EXPECT_EQ(sh("mcopy -o -i " + mtoolsTarget(offset) + " '" + local + "' ::" + name, &out), 0) << out;
    std::string sum;
    // Read from standard input, the sum is printed with "-" for a name, which makes it comparable
    // with the one getFile returns.
    sh("sha256sum < '" + local + "'", &sum);
    ::unlink(local.c_str());
    return sum;
}

std::string ScratchImage::getFile(uint64_t offset, const std::string &name) const
{
    std::string sum;
    if (sh("mcopy -n -i " + mtoolsTarget(offset) + " ::" + name + " - | sha256sum", &sum) != 0)
        return std::string();
    return sum;
}

std::string ScratchImage::sha256(uint64_t offset, uint64_t length) const
{
    std::string sum;
    sh("dd if='" + m_path + "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(offset)
       + " count=" + std::to_string(length) + " status=none | sha256sum", &sum);
    return sum;
}

void ScratchImage::fill(uint64_t offset, uint64_t length, uint8_t byte)
{
    std::vector<uint8_t> data(length, byte);
    ASSERT_EQ(m_image.write(offset, data.data(), length), 0);
}
