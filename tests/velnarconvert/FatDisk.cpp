/*
 * Builds a FAT partition inside a temporary disk image with sfdisk, mkfs.fat and mtools, then
 * reads or patches the image's bytes directly. File contents come from a seed, so fill can write
 * them and digestOf can work out the expected digest without reading anything back. restoreAstral
 * and stamp search the raw partition for directory entries, so fill must have run first. keep must
 * come before restore and unchanged, which both use its copy. The image is opened afresh for each
 * access, and the files under m_dir go with the destructor.
 */
#include "FatDisk.h"

#include "FatVolume.h"
#include "SafetyDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// Each step can be undone (an addition, shifts folded in by xor, products with odd numbers), so
// different inputs give different words. That is what keeps the 8-byte words of one file from
// repeating.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Rounded down to FAT's two-second step, 13 becoming 12, so the time planned is the time the
    // volume can hold.
    t.tm_sec = second / 2 * 2;
    // Lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

// Any range can be made on its own: the word comes from the absolute position, not from where the
// call began. With offset 5 and length 10, the first round takes 3 bytes from the end of word 0
// and the second 7 bytes of word 1. Callers may therefore cut a file into pieces of any size and
// get the same bytes.
void fileBytes(const PlannedFile &file, uint64_t offset, uint8_t *out, uint64_t length)
{
    for (uint64_t i = 0; i < length;) {
        const uint64_t at = offset + i;
        const uint64_t word = mix(file.seed * 0x100000001B3ull + at / 8);
        const uint64_t n = std::min<uint64_t>(8 - at % 8, length - i);
        std::memcpy(out + i, reinterpret_cast<const uint8_t *>(&word) + at % 8, n);
        i += n;
    }
}

// Works byte by byte, so the cuts between calls do not affect the value. The xor comes before the
// product, which makes the order of the bytes count.
void Digest::add(const uint8_t *data, uint64_t length)
{
    for (uint64_t i = 0; i < length; ++i)
        m_hash = (m_hash ^ data[i]) * 0x100000001B3ull;
    m_length += length;
}

uint64_t digestOf(const PlannedFile &file)
{
    Digest d;
    std::vector<uint8_t> piece(1 << 20);
    for (uint64_t at = 0; at < file.size; at += piece.size()) {
        const uint64_t n = std::min<uint64_t>(piece.size(), file.size - at);
        fileBytes(file, at, piece.data(), n);
        d.add(piece.data(), n);
    }
    return d.value();
}

FatDisk::FatDisk(int fatBits, uint64_t startMiB, uint64_t lengthMiB, uint64_t diskMiB, const std::string &label,
                 bool logical)
    : m_fatBits(fatBits), m_logical(logical), m_startMiB(startMiB), m_lengthMiB(lengthMiB)
{
    m_dir = makeTempFolder("convert");
    m_image = m_dir + "/disk.img";
    m_rc = m_dir + "/mtoolsrc";
    // Short names in mtools' own default code page, named here so that a host's configuration
    // cannot change it: the engine reads them in the same one.
    std::ofstream(m_rc) << "mtools_skip_check=1\ndefault_codepage=850\n";
    // In sectors of 512 bytes, 2048 to the MiB.
    const uint64_t start = startMiB * 2048, length = lengthMiB * 2048;
    const std::string entry = "start=" + std::to_string(start) + ", size=" + std::to_string(length) + ", type=" + fatType();
    // The extended partition begins one MiB before the logical one, leaving room for the logical's
    // own table. With logical, startMiB must therefore be at least 2, since 1 would put the
    // container at sector 0, where the disk's table lies.
    const std::string container = "start=" + std::to_string(start - 2048) + ", size=" + std::to_string(length + 2048)
        + ", type=5\\n";
    must("truncate -s " + std::to_string(diskMiB) + "M " + q(m_image) + " && printf 'label: dos\\n" + (logical ? container : "")
         + entry + "\\n' | sfdisk -q " + q(m_image));
    std::string format = "mkfs.fat -F " + std::to_string(fatBits) + " --offset=" + std::to_string(start) + " -h "
        + std::to_string(start) + " -n " + q(label);
    // FAT32 needs at least 65,525 clusters. With one sector to a cluster, 64 MiB has 131,072
    // sectors, which is enough even after the tables are taken off.
    if (fatBits == 32 && lengthMiB < 260)
        format += " -s 1"; // enough clusters for FAT32 on a small partition
    // mkfs.fat takes the size in KiB but the offset in sectors. The size must be given, or the
    // file system would not stop at the partition's end.
    must(format + " " + q(m_image) + " " + std::to_string(lengthMiB * 1024) + " >/dev/null");
}

FatDisk::~FatDisk()
{
    sh("rm -rf " + q(m_dir));
}

std::string FatDisk::target() const
{
    return m_image + "@@" + std::to_string(offset());
}

std::string FatDisk::mtools(const std::string &command) const
{
    return "MTOOLSRC=" + q(m_rc) + " LC_ALL=C.UTF-8 " + command;
}

// Writes the plan as real files under src, lets mcopy carry the tree over, then deletes it.
// Attributes come last because they are set on the entries mcopy has made. The shell's * passes
// over names that start with a dot, so no planned name at the root may start with one.
void FatDisk::fill(const std::vector<PlannedFile> &files)
{
    const std::string src = m_dir + "/src";
    must("rm -rf " + q(src) + " && mkdir -p " + q(src));
    std::vector<uint8_t> piece(1 << 20);
    for (const PlannedFile &f : files) {
        const std::string path = src + "/" + f.path;
        std::filesystem::create_directories(f.folder ? path : path.substr(0, path.rfind('/')));
        if (f.folder)
            continue;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot write " + path);
        for (uint64_t at = 0; at < f.size; at += piece.size()) {
            const uint64_t n = std::min<uint64_t>(piece.size(), f.size - at);
            fileBytes(f, at, piece.data(), n);
            if (::write(fd, piece.data(), n) != ssize_t(n))
                throw std::runtime_error("cannot write " + path);
        }
        ::close(fd);
        // Set after the last write, which would otherwise move the time on; mcopy's -m then
        // carries it into the FAT.
        const struct timespec times[2] = {{f.modified, 0}, {f.modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    must(mtools("mcopy -s -m -i " + q(target()) + " " + q(src) + "/* ::/"));
    for (const PlannedFile &f : files)
        if (!f.attributes.empty())
            must(mtools("mattrib " + f.attributes + " -i " + q(target()) + " " + q("::/" + f.path)));
    must("rm -rf " + q(src));
}

void FatDisk::restoreAstral(const std::u16string &prefix, char16_t truncated, char32_t codePoint)
{
    // Where the 13 UTF-16 units of a long-name entry start within its 32 bytes. The gaps hold the
    // attribute, type, checksum and cluster fields, which stay as they are when the name is
    // rewritten.
    static const int kUnits[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const int fd = ::open(m_image.c_str(), O_RDWR);
    if (fd < 0)
        throw std::runtime_error("cannot open " + m_image);
    std::vector<uint8_t> piece(1 << 20);
    for (uint64_t at = offset(); at < offset() + length(); at += piece.size()) {
        if (::pread(fd, piece.data(), piece.size(), off_t(at)) != ssize_t(piece.size()))
            break;
        for (size_t slot = 32; slot + 64 <= piece.size(); slot += 32) {
            uint8_t *first = piece.data() + slot; // the piece holding units 0..12
            // A long name's pieces are stored last first, so piece 2 sits just before piece 1. The
            // mask drops the flag that marks the last piece, and 0x0F in byte 11 marks a long-name
            // entry.
            if (first[0] != 0x01 || first[11] != 0x0F || (first[-32] & 0x3F) != 2 || first[-32 + 11] != 0x0F)
                continue;
            std::u16string units;
            for (int part = 0; part < 2; ++part)
                for (int k : kUnits)
                    units += char16_t((part ? first - 32 : first)[k] | (part ? first - 32 : first)[k + 1] << 8);
            if (units.compare(0, prefix.size(), prefix) != 0 || units.find(truncated) == std::u16string::npos)
                continue;
            units = units.substr(0, units.find(u'\0'));
            const size_t at16 = units.find(truncated);
            const char32_t c = codePoint - 0x10000;
            // For U+1F4F7, c is 0xF4F7, which gives the pair D83D DCF7 in place of the single unit
            // F4F7. The name grows by one unit.
            units.replace(at16, 1, {char16_t(0xD800 + (c >> 10)), char16_t(0xDC00 + (c & 0x3FF))});
            // Two pieces hold 26 units, and one is kept for the terminator added below. A name of
            // 24 units still fits once it has grown to 25.
            if (units.size() > 25)
                throw std::runtime_error("the name outgrows its two pieces");
            units += u'\0';
            // After the terminator, the unused units of a long name are filled with FFFF.
            units.resize(26, u'\xFFFF');
            for (int part = 0; part < 2; ++part)
                for (int k = 0; k < 13; ++k) {
                    uint8_t *e = part ? first - 32 : first;
                    e[kUnits[k]] = uint8_t(units[size_t(part * 13 + k)]);
                    e[kUnits[k] + 1] = uint8_t(units[size_t(part * 13 + k)] >> 8);
                }
            ::pwrite(fd, first - 32, 64, off_t(at + slot - 32));
            ::close(fd);
            return;
        }
    }
    ::close(fd);
    throw std::runtime_error("no long name to restore");
}

// shortName must be the 11 bytes as stored, padded with spaces and without the dot, such as
// "README  TXT". The first entry that matches is changed, and its modification time stays as it
// was.
void FatDisk::stamp(const std::string &shortName, time_t created, int tenMs, time_t accessed)
{
    auto date = [](time_t t) {
        struct tm l {};
        localtime_r(&t, &l);
        // tm_year counts from 1900 and FAT from 1980. 15 June 2019 gives 39 << 9 | 6 << 5 | 15,
        // which is 0x4ECF.
        return uint16_t((l.tm_year - 80) << 9 | (l.tm_mon + 1) << 5 | l.tm_mday);
    };
    auto clock = [](time_t t) {
        struct tm l {};
        localtime_r(&t, &l);
        return uint16_t(l.tm_hour << 11 | l.tm_min << 5 | l.tm_sec / 2);
    };
    const int fd = ::open(m_image.c_str(), O_RDWR);
    std::vector<uint8_t> piece(1 << 20);
    for (uint64_t at = offset(); fd >= 0 && at < offset() + length(); at += piece.size()) {
        if (::pread(fd, piece.data(), piece.size(), off_t(at)) != ssize_t(piece.size()))
            break;
        for (size_t slot = 0; slot + 32 <= piece.size(); slot += 32) {
            uint8_t *e = piece.data() + slot;
            // Bit 0x08 is set in volume labels and in the pieces of long names, so only files and
            // folders pass.
            if (std::memcmp(e, shortName.data(), 11) != 0 || (e[11] & 0x08))
                continue;
            const uint16_t fields[4] = {clock(created), date(created), date(accessed)};
            // The time field drops the odd second, and this byte carries it as 100 steps of 10 ms.
            // With tenMs 50, a creation at second 31 stores 15 in the time field and 150 here.
            e[0x0D] = uint8_t(tenMs + (localtime(&created)->tm_sec % 2) * 100);
            // Six bytes cover creation time, creation date and access date; the fourth element is
            // not copied.
            std::memcpy(e + 0x0E, fields, 6); // little-endian, as this machine
            ::pwrite(fd, e, 32, off_t(at + slot));
            ::close(fd);
            return;
        }
    }
    if (fd >= 0)
        ::close(fd);
    throw std::runtime_error("no entry " + shortName);
}

uint64_t FatDisk::find(const std::string &bytes) const
{
    const int fd = ::open(m_image.c_str(), O_RDONLY);
    std::string piece(1 << 20, '\0');
    uint64_t found = 0;
    // Pieces overlap by the pattern's length, so one that straddles two is found too.
    for (uint64_t at = offset(); fd >= 0 && !found && at < offset() + length(); at += piece.size() - bytes.size()) {
        const ssize_t n = ::pread(fd, &piece[0], piece.size(), off_t(at));
        if (n <= 0)
            break;
        const size_t hit = piece.find(bytes);
        // A short read leaves bytes of the previous piece at the end of the buffer, so a hit
        // counts only if it lies within the n bytes just read.
        if (hit != std::string::npos && hit + bytes.size() <= size_t(n))
            found = at + hit;
    }
    if (fd >= 0)
        ::close(fd);
    return found;
}

// Answers all of the bytes or an empty string: a range that runs past the image's end gives
// nothing, not a part.
std::string FatDisk::read(uint64_t at, size_t length) const
{
    std::string out(length, '\0');
    const int fd = ::open(m_image.c_str(), O_RDONLY);
    if (fd < 0 || ::pread(fd, &out[0], length, off_t(at)) != ssize_t(length))
        out.clear();
    if (fd >= 0)
        ::close(fd);
    return out;
}

void FatDisk::write(uint64_t at, const std::string &bytes) const
{
    const int fd = ::open(m_image.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + m_image);
}

// Answers 0 when the partition does not open as a FAT, for example once it has been converted.
uint64_t FatDisk::freeBytes() const
{
    const int fd = ::open(m_image.c_str(), O_RDONLY);
    uint64_t bytes = 0;
    if (auto fat = velnar::volumes::FatVolume::open(fd, offset(), length(), false))
        bytes = fat->freeBytes();
    ::close(fd);
    return bytes;
}

// Each call overwrites the same part.fs, so a path from an earlier call then shows the newer
// state. Tools that work on the copy do not touch the image.
std::string FatDisk::partitionFile() const
{
    const std::string part = m_dir + "/part.fs";
    must("rm -f " + q(part) + " && dd if=" + q(m_image) + " of=" + q(part) + " bs=1M skip=" + std::to_string(m_startMiB)
         + " count=" + std::to_string(m_lengthMiB) + " conv=sparse status=none");
    return part;
}

std::string FatDisk::partitionType() const
{
    // sfdisk numbers logical partitions from 5, whatever primaries there are.
    std::string type = sh("sfdisk --part-type " + q(m_image) + (m_logical ? " 5" : " 1"));
    type.erase(type.find_last_not_of("\n ") + 1);
    return type.substr(std::min(type.size(), type.find_first_not_of(' ')));
}

std::string FatDisk::digest() const
{
    // Read from standard input, so the output names no path and depends on the bytes alone.
    return sh("sha256sum < " + q(m_image));
}

void FatDisk::keep()
{
    must("cp --sparse=always " + q(m_image) + " " + q(m_image + ".kept"));
}

void FatDisk::restore() const
{
    // The engine's journal and temporary files go too, or the next engine would find those of the
    // previous run beside the restored image. The patterns stand outside the quotes so that the
    // shell expands them.
    must("rm -f " + q(m_image) + ".velnar* " + q(m_dir) + "/velnar-* && cp --sparse=always " + q(m_image + ".kept") + " "
         + q(m_image));
}

bool FatDisk::unchanged() const
{
    int status = 0;
    sh("cmp -s " + q(m_image) + " " + q(m_image + ".kept"), &status);
    // cmp also fails when there is no kept copy, so without keep the answer is false.
    return status == 0;
}

// The fixed entries come whatever count says, so a small count gives a longer list than asked for.
// The same arguments give the same plan.
std::vector<PlannedFile> manyFiles(int count, uint64_t bigBytes)
{
    std::vector<PlannedFile> files;
    auto add = [&](const std::string &path, uint64_t size, const std::string &attributes = "") {
        PlannedFile f;
        f.path = path;
        f.size = size;
        // Seed and time follow from the place in the list, so an entry put in the middle changes
        // the contents and times of all that come after it.
        f.seed = files.size() + 1;
        const int i = int(files.size());
        // Days stop at 28, so every month has them. The second entry gets 2 February 1986,
        // 01:07:13, which localTime rounds to :12.
        f.modified = localTime(1985 + i % 40, 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60, (i * 13) % 60);
        f.attributes = attributes;
        files.push_back(f);
    };
    // Names of every kind a FAT holds, a few with attributes of their own.
    add("README.TXT", 1234);
    add("notes.txt", 77);
    add("caf\xC3\xA9.txt", 300);                                             // an 8.3 name with a code-page letter
    add("Quarterly Report 2019 - final (v2).docx", 45000, "+r");
    // The literal is split because a hex escape takes in every hex digit that follows: the c and d
    // after it would become part of the byte.
    add("\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x9C\x93.txt", 5000); // Ünïcødé 日本語 ✓
    add("photo \xF0\x9F\x93\xB7 (1).jpg", 20000);                           // outside the BMP: a surrogate pair
    add("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt", 600); // Ελληνικά
    add("\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0.txt", 0); // Кириллица
    add("empty.dat", 0, "+s +h");
    add("hidden.ini", 88, "+h");
    add("IO.SYS", 512, "+r +h +s");
    add("plain.bin", 4096, "-a");
    add("Projects/Alpha/Source Code/main.cpp", 9000);
    add("Projects/Alpha/Source Code/Read Me First.md", 700, "+r");
    add("DEEP/LEVEL1/LEVEL2/LEVEL3/LEVEL4/LEVEL5/bottom.txt", 42);
    PlannedFile emptyFolder;
    emptyFolder.path = "Empty Folder";
    emptyFolder.folder = true;
    files.push_back(emptyFolder);
    if (bigBytes)
        add("Videos/holiday movie (full length).mkv", bigBytes);
    // The bulk: folders of a few dozen to a few hundred entries, names of four kinds.
    const char *const folders[] = {"Documents", "Documents/Letters", "Documents/Letters/2019", "Music",
                                   "Music/Live Recordings", "Photos 2020", "Photos 2020/Summer",
                                   "M\xC3\xBCsik und S\xC3\xA4tze", "PROGRAMS", "PROGRAMS/TOOLS", "Projects/Beta",
                                   "Projects/Alpha/Source Code/include", "Archive.old", "tmp"};
    const uint64_t sizes[] = {0, 37, 380, 700, 1200, 4096, 9000, 65549, 3000, 150};
    // i is part of every name, so no two of these files collide. Folders repeat every 14 and name
    // kinds every 4, so each folder gets two of the four kinds.
    for (int i = 0; int(files.size()) < count; ++i) {
        const std::string folder = folders[i % (sizeof folders / sizeof *folders)];
        std::string name;
        switch (i % 4) {
        case 0: {
            char n[16];
            std::snprintf(n, sizeof n, "F%05d.BIN", i);
            name = n;
            break;
        }
        case 1:
            name = "document number " + std::to_string(i) + " with a long name.txt";
            break;
        case 2:
            name = "sm\xC3\xA5l f\xC3\xAFle " + std::to_string(i) + ".txt"; // småll fïle
            break;
        default:
            // The four-letter extension does not fit 8.3, so even this short name needs a
            // long-name entry.
            name = "data" + std::to_string(i) + ".text";
            break;
        }
        // Every 97th file is a large one, 300000 bytes at i 0 and 300097 at i 97; the others go
        // round the table of sizes.
        const uint64_t size = i % 97 == 0 ? 300000 + uint64_t(i) : sizes[i % (sizeof sizes / sizeof *sizes)];
        add(folder + "/" + name, size, i % 211 == 5 ? "+r" : i % 307 == 9 ? "+h" : "");
    }
    return files;
}

std::string utf16le(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}
