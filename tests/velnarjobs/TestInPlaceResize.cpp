// Resizing in place: a tool run under the range library sees exactly its partition's bytes and
// nothing else, every used block it overwrites is kept in the undo log first, and the log puts
// the partition back byte for byte, or refuses when it is not the partition's.
#include "EngineInterface.h"
#include "Jobs.h"
#include "RangeTool.h"
#include "ScratchImage.h"
#include "UndoLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using namespace velnar;
using namespace velnar::jobs;

namespace {

constexpr uint64_t MiB = 1 << 20;

std::string tmpDir()
{
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

uint64_t sizeOf(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// A shell command run as the tool, under the range library, with $R the range's name.
int runShell(RangeTool &tool, const std::string &script, std::string *output = nullptr)
{
    const int status = tool.run({"bash", "-c", "R=" + RangeTool::path() + "; " + script});
    if (output) {
        output->clear();
        for (const std::string &line : tool.lines())
            *output += line + "\n";
    }
    return status;
}

// An image of 8 MiB of 0xA5 with a run of zeros inside the range [1 MiB, 4 MiB).
struct RangeFixture {
    RangeFixture() : disk(8 * MiB), log(tmpDir() + "/velnar-undo-" + std::to_string(::getpid()))
    {
        disk.fill(0, 8 * MiB, 0xA5);
        disk.fill(2 * MiB, MiB, 0);
        ::unlink(log.c_str());
        before = disk.sha256(0, 8 * MiB);
        block = disk.sha256(0, 4096);
    }
    ~RangeFixture() { ::unlink(log.c_str()); }
    // The image's bytes, to be put back after a case changed them.
    using Saved = std::vector<uint8_t>;
    Saved save()
    {
        Saved bytes(8 * MiB);
        EXPECT_EQ(disk.image().read(0, bytes.data(), bytes.size()), VE_OK);
        return bytes;
    }
    void put(const Saved &bytes) { EXPECT_EQ(disk.image().write(0, bytes.data(), bytes.size()), VE_OK); }
    ScratchImage disk;
    std::string log;
    std::string before;
    std::string block; // of a 4 KiB block of 0xA5
    const uint64_t at = MiB, length = 3 * MiB;
};

TEST(InPlaceResize, ToolSeesOnlyItsRangeAndEveryBlockItOverwritesIsKept)
{
    RangeFixture f;
    UndoLog undo;
    ASSERT_EQ(undo.create(f.log, f.at, f.length), VE_OK);
    RangeTool tool(f.disk.image(), f.at, f.length, undo.fd());

    // It reads the range as a whole file, from its first byte to its last.
    std::string out;
    ASSERT_EQ(runShell(tool, "dd if=$R bs=64K status=none | sha256sum | cut -c1-64", &out), 0) << out;
    EXPECT_EQ(out.substr(0, 64), f.disk.sha256(f.at, f.length).substr(0, 64));

    // Writes land at the range's offsets, over the 0xA5 bytes and the zeros; one that runs past
    // the range's end stops at it, as at the end of a device.
    ASSERT_EQ(runShell(tool, "dd if=/dev/urandom of=$R bs=4K seek=100 count=300 conv=notrunc status=none", &out), 0) << out;
    EXPECT_NE(runShell(tool, "dd if=/dev/urandom of=$R bs=4K seek=760 count=10 conv=notrunc status=none", &out), 0);
    EXPECT_EQ(tool.writeError(), 0) << "the range's end is not a failed write";
    undo.close();
    EXPECT_NE(f.disk.sha256(0, 8 * MiB), f.before);

    // Nothing outside the range changed; the log puts the range back byte for byte, and keeps the
    // zeros it found without their bytes.
    uint64_t restored = 0;
    ASSERT_EQ(UndoLog::replay(f.disk.image(), f.log, f.at, f.length, &restored), VE_OK);
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), f.before);
    EXPECT_GE(restored, 300 * 4096u);
    // At most the whole range was kept (blocks near the ones written are kept with them); the
    // megabyte of zeros in it takes no room.
    EXPECT_LT(sizeOf(f.log), f.length - 512 * 1024) << "zeros were kept as bytes";
}

std::string mismatchOf(ScratchImage &disk, const std::string &log, uint64_t at, uint64_t length, uint64_t id)
{
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "no log";
    const std::string why = UndoLog::mismatch(disk.image(), fd, at, length, id);
    ::close(fd);
    return why;
}

// 4 KiB blocks of the range from block on, each all of one letter, written straight to the image
// (as a kill or a lost write leaves it, or a backup put back).
void putLetters(RangeFixture &f, uint64_t block, const std::string &letters)
{
    for (size_t i = 0; i < letters.size(); ++i)
        f.disk.fill(f.at + (block + i) * 4096, 4096, uint8_t(letters[i]));
}

// The log holds the sums of what each write leaves in a block it holds the old bytes of, durable
// before the write: a block found in any state the tool's writes went through, or as it was,
// passes; one in a state no write made, or a log of another id, is refused.
TEST(InPlaceResize, LogKnowsEveryStateItsBlocksWentThrough)
{
    RangeFixture f;
    const uint64_t id = 0x5eed5eed5eedULL;
    {
        UndoLog undo;
        ASSERT_EQ(undo.create(f.log, f.at, f.length, id), VE_OK);
        RangeTool tool(f.disk.image(), f.at, f.length, undo.fd());
        std::string out;
        ASSERT_EQ(runShell(tool, "letters() { head -c $(($2 * 4096)) /dev/zero | tr '\\0' $1; }; "
                                 "letters A 4 | dd of=$R bs=4K seek=100 conv=notrunc status=none && "
                                 "letters B 2 | dd of=$R bs=4K seek=101 conv=notrunc status=none && "
                                 // one sector inside a block of zeros: the block is part new
                                 "printf 'C%.0s' $(seq 512) | dd of=$R bs=4K oflag=seek_bytes seek=$(((300 * 8 + 3) * 512)) "
                                 "conv=notrunc status=none",
                           &out),
                  0)
            << out;
    }
    EXPECT_EQ(mismatchOf(f.disk, f.log, f.at, f.length, id), "");

    struct Case {
        const char *state;
        uint64_t block;
        std::string letters;
        bool known;
    };
    const Case cases[] = {
        {"the first write's bytes, the second's lost", 101, "AA", true},
        {"as it was before the tool", 102, std::string(1, char(0xA5)), true},
        {"bytes no write left there", 101, "Z", false},
        {"a block the tool never wrote, changed", 50, "Q", false},
        {"the part-written block wholly zeros again", 300, std::string(1, '\0'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        RangeFixture::Saved saved = f.save();
        putLetters(f, c.block, c.letters);
        const std::string why = mismatchOf(f.disk, f.log, f.at, f.length, id);
        if (c.known)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find("does not hold what it held nor what the resizer wrote"), std::string::npos) << why;
        f.put(saved);
    }
    EXPECT_NE(mismatchOf(f.disk, f.log, f.at, f.length, id + 1).find("not the one it names"), std::string::npos);
    EXPECT_NE(mismatchOf(f.disk, f.log, f.at + 4096, f.length, id).find("not made for the range"), std::string::npos);

    ASSERT_EQ(UndoLog::replay(f.disk.image(), f.log, f.at, f.length), VE_OK);
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), f.before);
    EXPECT_EQ(mismatchOf(f.disk, f.log, f.at, f.length, id), "") << "the state it puts back is refused";
}

TEST(InPlaceResize, ToolWithoutAnUndoLogOnlyReads)
{
    RangeFixture f;
    RangeTool tool(f.disk.image(), f.at, f.length);
    std::string out;
    EXPECT_NE(runShell(tool, "dd if=/dev/zero of=$R bs=4K count=1 conv=notrunc status=none", &out), 0) << out;
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), f.before);
}

TEST(InPlaceResize, LogIsRefusedOrEndsWhereItCannotBeTrusted)
{
    RangeFixture f;
    {
        UndoLog undo;
        ASSERT_EQ(undo.create(f.log, f.at, f.length), VE_OK);
        EXPECT_EQ(UndoLog().create(f.log, f.at, f.length), VE_EEXIST) << "a log is never made over another file";
        RangeTool tool(f.disk.image(), f.at, f.length, undo.fd());
        ASSERT_EQ(runShell(tool, "dd if=/dev/urandom of=$R bs=4K seek=10 count=2 conv=notrunc status=none && "
                                 "dd if=/dev/urandom of=$R bs=4K seek=600 count=1 conv=notrunc status=none"),
                  0);
    }
    const std::string changed = f.disk.sha256(0, 8 * MiB);

    // Another range than the log's: nothing is written.
    EXPECT_EQ(UndoLog::replay(f.disk.image(), f.log, f.at + 4096, f.length), VE_EINVAL);
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), changed);
    // A link where the log should be is not followed.
    const std::string link = f.log + "-link";
    ASSERT_EQ(::symlink(f.log.c_str(), link.c_str()), 0);
    EXPECT_EQ(UndoLog::replay(f.disk.image(), link, f.at, f.length), VE_EINVAL);
    ::unlink(link.c_str());
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), changed);
    // No log, or one whose header is cut short: the resizer starts only once the header is
    // durable, so such a log was lost, and nothing is put back from it.
    EXPECT_EQ(UndoLog::replay(f.disk.image(), f.log + "-none", f.at, f.length), VE_EINVAL);
    const std::string cut = f.log + "-cut";
    ASSERT_EQ(ScratchImage::sh("head -c 40 '" + f.log + "' > '" + cut + "'"), 0);
    EXPECT_EQ(UndoLog::replay(f.disk.image(), cut, f.at, f.length), VE_EINVAL);
    EXPECT_NE(mismatchOf(f.disk, cut, f.at, f.length, 1).find("cut short"), std::string::npos);
    ::unlink(cut.c_str());
    EXPECT_EQ(f.disk.sha256(0, 8 * MiB), changed);

    // A last record cut short by a kill was never followed by its write: the ones before it
    // are put back.
    ASSERT_EQ(::truncate(f.log.c_str(), off_t(sizeOf(f.log) - 100)), 0);
    ASSERT_EQ(UndoLog::replay(f.disk.image(), f.log, f.at, f.length), VE_OK);
    EXPECT_EQ(f.disk.sha256(f.at + 10 * 4096, 4096), f.block);
    EXPECT_EQ(f.disk.sha256(f.at + 11 * 4096, 4096), f.block);
    EXPECT_NE(f.disk.sha256(f.at + 600 * 4096, 4096), f.block) << "a record cut short was put back";
}

// Ways past a plain read or write into the range, each tried by a small program run as the tool
// (helper/WriteAround.c) with 4 KiB of 'Z' meant for the range's offset 8 KiB. Each either lands
// there, its old bytes in the log, or leaves the image as it was (refused, or written to the file
// it was meant for); none reaches the image anywhere else or changes its size.
enum class Outcome { Lands, Untouched };

struct WayAround {
    const char *way;
    Outcome outcome;
};

void PrintTo(const WayAround &w, std::ostream *os)
{
    *os << w.way;
}

// Runs the helper's way under the range library with an undo log; its exit status (0 when it saw
// nothing wrong itself) and what it printed.
int runWay(RangeFixture &f, UndoLog &undo, const char *way, std::string &said)
{
    RangeTool tool(f.disk.image(), f.at, f.length, undo.fd());
    const int status = tool.run({VELNAR_WRITE_AROUND, way, RangeTool::path(), tmpDir()});
    said.clear();
    for (const std::string &line : tool.lines())
        said += line + "\n";
    return status;
}

// The image's bytes, read in this process: the cases compare them whole, many times over.
std::vector<uint8_t> bytesOf(ScratchImage &disk)
{
    std::vector<uint8_t> bytes(8 * MiB);
    EXPECT_EQ(disk.image().read(0, bytes.data(), bytes.size()), VE_OK);
    return bytes;
}

std::string firstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? "none" : "at byte " + std::to_string(at.first - a.begin());
}

class WritesAroundTheRange : public ::testing::TestWithParam<WayAround> {
};

TEST_P(WritesAroundTheRange, LandInTheRangeOrLeaveTheImageAsItWas)
{
    const WayAround &w = GetParam();
    RangeFixture f;
    const std::vector<uint8_t> before = bytesOf(f.disk);
    UndoLog undo;
    ASSERT_EQ(undo.create(f.log, f.at, f.length), VE_OK);
    std::string said;
    EXPECT_EQ(runWay(f, undo, w.way, said), 0) << said;
    undo.close();

    EXPECT_EQ(sizeOf(f.disk.path()), 8 * MiB) << said;
    std::vector<uint8_t> expected = before;
    if (w.outcome == Outcome::Lands)
        std::fill_n(expected.begin() + f.at + 8192, 4096, 'Z');
    EXPECT_EQ(firstDifference(bytesOf(f.disk), expected), "none") << said;
    ASSERT_EQ(UndoLog::replay(f.disk.image(), f.log, f.at, f.length), VE_OK);
    EXPECT_EQ(firstDifference(bytesOf(f.disk), before), "none") << "the log does not put the range back\n" << said;
}

INSTANTIATE_TEST_SUITE_P(
    RangeLibrary, WritesAroundTheRange,
    ::testing::Values(WayAround{"fcntl-append", Outcome::Lands},          // refused; the write after it lands
                      WayAround{"fcntl-append-on-a-dup", Outcome::Lands}, // the same through a dup
                      WayAround{"open-append", Outcome::Untouched},
                      WayAround{"dup-past-the-table", Outcome::Lands}, // dups the library cannot keep are refused
                      WayAround{"pwritev2-append", Outcome::Untouched},
                      WayAround{"pwritev2-dsync", Outcome::Lands},
                      WayAround{"write-then-read", Outcome::Lands}, // read back before the tool ends
                      WayAround{"splice", Outcome::Untouched},
                      WayAround{"vmsplice", Outcome::Untouched},
                      WayAround{"sendfile", Outcome::Untouched},
                      WayAround{"copy_file_range", Outcome::Untouched},
                      WayAround{"aio_write", Outcome::Untouched},
                      WayAround{"posix_fallocate-past-the-end", Outcome::Untouched},
                      WayAround{"spawn-with-the-range-as-output", Outcome::Untouched},
                      WayAround{"close_range", Outcome::Untouched}, // the number, reused, is the new file's
                      WayAround{"closefrom", Outcome::Untouched},
                      // The whole image, through a name of a range descriptor or of the image, or
                      // through the image's descriptors the tool inherits or the library holds.
                      WayAround{"reopen-through-proc-self-fd", Outcome::Untouched},
                      WayAround{"reopen-through-proc-pid-fd", Outcome::Untouched},
                      WayAround{"reopen-through-dev-fd", Outcome::Untouched},
                      WayAround{"reopen-through-dev-stdin", Outcome::Untouched},
                      WayAround{"reopen-by-the-image-name", Outcome::Untouched},
                      WayAround{"stream-through-proc-self-fd", Outcome::Untouched},
                      WayAround{"cut-through-dev-fd", Outcome::Untouched},
                      WayAround{"image-descriptors", Outcome::Untouched}),
    [](const ::testing::TestParamInfo<WayAround> &info) {
        std::string name = info.param.way;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A tool built with _FORTIFY_SOURCE reads through the C library's checked reads: they too see the
// range, not the image at the same offsets.
TEST(RangeLibrary, FortifiedReadsSeeTheRange)
{
    RangeFixture f;
    f.disk.fill(f.at + 8192, 4096, 0x3C);
    UndoLog undo;
    ASSERT_EQ(undo.create(f.log, f.at, f.length), VE_OK);
    std::string said;
    ASSERT_EQ(runWay(f, undo, "fortified-read", said), 0) << said;
    EXPECT_NE(said.find("first byte: 3c"), std::string::npos) << said;
}

// An NTFS shrink that moves 20 MiB of files keeps only the metadata it rewrites (its journal file,
// which it resets, is most of it): the blocks it moves them to were free. Put back from the log, as the journal's repair does when the table
// never followed, the volume is the old one again, with its files.
TEST(InPlaceResize, ShrinkKeepsLittleAndIsPutBackWhole)
{
    const uint64_t start = MiB;
    ScratchImage disk(start + 64 * MiB + MiB);
    std::string out;
    ASSERT_EQ(ScratchImage::sh("set -e; p=\"$TMPDIR/ntfs-part.fs\"; rm -f \"$p\"; truncate -s 64M \"$p\"; "
                               "mkntfs -F -Q -q -p 2048 \"$p\"; head -c 20971520 /dev/urandom > \"$TMPDIR/fill.bin\"; "
                               "ntfscp -f \"$p\" \"$TMPDIR/fill.bin\" /fill.bin; sha256sum < \"$TMPDIR/fill.bin\" > \"$TMPDIR/fill.sum\"; "
                               "dd if=\"$p\" of='" + disk.path() + "' bs=1M seek=1 conv=notrunc,sparse status=none; rm -f \"$p\"",
                               &out),
              0)
        << out;
    disk.reopen();
    const std::string before = disk.sha256(start, 64 * MiB);

    std::string logPath;
    uint64_t logAt = 0, logLength = 0, logId = 0;
    const ResizeJournal journal = [&](uint64_t at, uint64_t length, uint64_t id) {
        // The log is there with its header before the journal is told of it.
        const std::string beside = disk.path() + ".velnar-undo";
        logPath = sizeOf(beside) >= 64 ? beside : "";
        logAt = at;
        logLength = length;
        logId = id;
        return VE_OK;
    };
    std::string kept;
    ASSERT_EQ(resizeFileSystem(disk.image(), start, 64 * MiB, 30 * MiB, Progress(), journal, &kept), VE_OK);
    ASSERT_NE(logPath, "") << "the journal was told of a log that was not there";
    EXPECT_EQ(kept, logPath) << "the log is not beside the image under its name";
    EXPECT_EQ(logAt, start);
    EXPECT_EQ(logLength, 64 * MiB);
    EXPECT_LT(sizeOf(logPath), 5 * MiB) << "blocks the volume did not use were kept";
    EXPECT_EQ(disk.fsck(start, 30 * MiB), 0);
    // The log knows what every write of the resizer left: the volume as it is now proves it.
    EXPECT_EQ(mismatchOf(disk, logPath, logAt, logLength, logId), "");

    ASSERT_EQ(UndoLog::replay(disk.image(), logPath, logAt, logLength), VE_OK);
    EXPECT_EQ(mismatchOf(disk, logPath, logAt, logLength, logId), "");
    ::unlink(logPath.c_str());
    EXPECT_EQ(disk.fsck(start, 64 * MiB), 0);
    FileSystemInfo info;
    ASSERT_EQ(probeFileSystem(disk.image(), start, 64 * MiB, info), VE_OK);
    EXPECT_GT(info.sizeSectors * 512, 60 * MiB);
    ASSERT_EQ(ScratchImage::sh("dd if='" + disk.path() + "' of=\"$TMPDIR/back.fs\" bs=1M skip=1 count=64 status=none && "
                               "ntfscat -f \"$TMPDIR/back.fs\" /fill.bin | sha256sum | cmp - \"$TMPDIR/fill.sum\"; r=$?; "
                               "rm -f \"$TMPDIR/back.fs\"; exit $r",
                               &out),
              0)
        << out;
    EXPECT_NE(disk.sha256(start, 64 * MiB), before) << "nothing was moved: the test shows nothing";
}

} // namespace
