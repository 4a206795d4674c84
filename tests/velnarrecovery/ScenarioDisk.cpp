/*
 * Builds a disk image with real file systems on it, damages it on request and reports what the
 * system's own tools find wrong with it. The constructor lets sfdisk lay out the table, reads the
 * starts back and fills each volume with random files, whose originals stay in the temporary
 * folder. Those starts, kept in the order of the volumes, later tell where to spoil a volume and
 * which table entry must still hold it. The checks read the table afresh and compare the files on
 * each volume with the originals, so they can run after a repair has changed the image.
 */
#include "ScenarioDisk.h"

#include "SafetyDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace {

// Partition types as sfdisk's script takes them, in hexadecimal without a prefix. The return after
// the switch serves a value that is none of the enumerators.
const char *typeOf(ScenarioDisk::Kind kind)
{
    switch (kind) {
    case ScenarioDisk::Kind::Fat16: return "6";
    case ScenarioDisk::Kind::Fat32: return "c";
    case ScenarioDisk::Kind::Ntfs: return "7";
    case ScenarioDisk::Kind::Ext2:
    case ScenarioDisk::Kind::Ext3:
    case ScenarioDisk::Kind::Ext4: return "83";
    }
    return "83";
}

// The inner image and the volume holding it share this serial.
const char *const kSharedSerial = "1A2B3C4D";

bool isExt(ScenarioDisk::Kind kind)
{
    return kind == ScenarioDisk::Kind::Ext2 || kind == ScenarioDisk::Kind::Ext3 || kind == ScenarioDisk::Kind::Ext4;
}

// The name e2fsprogs' tools are given for the ext volume at a byte of the image.
std::string extAt(const std::string &image, uint64_t byte)
{
    // The offset is in bytes, so callers multiply a sector by 512. The name is quoted because a
    // bare question mark is a wildcard to the shell.
    return q(image + "?offset=" + std::to_string(byte));
}

} // namespace

ScenarioDisk::ScenarioDisk(const std::vector<Volume> &volumes, uint64_t volumeMiB, uint64_t diskMiB)
    : m_volumes(volumes), m_volumeMiB(volumeMiB)
{
    m_dir = makeTempFolder("scenario");
    m_image = m_dir + "/disk.img";
    std::string script = "label: dos\n";
    bool container = false;
    for (const Volume &v : volumes) {
        // Logical volumes need an extended partition around them. It is written once, before the
        // first of them, and has no size, so sfdisk gives it the space that is left.
        if (v.logical && !container) {
            script += "type=5\n";
            container = true;
        }
        script += "size=" + std::to_string(volumeMiB) + "MiB, type=" + typeOf(v.kind) + (v.bootable ? ", bootable" : "") + "\n";
    }
    must("truncate -s " + std::to_string(diskMiB) + "M " + q(m_image) + " && printf '%s' " + q(script) + " | sfdisk -q "
         + q(m_image));
    // The script names no starts, so where sfdisk put the volumes is known only from the table it
    // wrote.
    m_made = entries();
    // The extended partition is in the table but is no volume. Leaving it out keeps m_starts[i]
    // the start of volumes[i].
    for (const Entry &e : m_made)
        if (e.type != 0x05)
            m_starts.push_back(e.start);
    if (m_starts.size() != volumes.size())
        throw std::runtime_error("sfdisk did not lay out every volume");
    for (size_t i = 0; i < volumes.size(); ++i)
        makeVolume(i, volumes[i], m_starts[i], volumeMiB * kMiB);
}

ScenarioDisk::~ScenarioDisk()
{
    sh("rm -rf " + q(m_dir));
}

// Start and length are in sectors. The files are made first, because mke2fs takes them while
// formatting, whereas FAT and NTFS volumes are formatted in a file of their own, filled there and
// then copied into the image.
void ScenarioDisk::makeVolume(size_t index, const Volume &v, uint64_t start, uint64_t length)
{
    const std::string files = m_dir + "/files" + std::to_string(index);
    const std::string part = m_dir + "/part.fs";
    const std::string label = "V" + std::to_string(index);
    std::ostringstream make;
    make << "mkdir -p " << q(files) << " && cd " << q(files) << " && head -c " << 1000 + 7 * index
         << " /dev/urandom > A.BIN && head -c 70000 /dev/urandom > B.BIN && head -c " << 300001 + 4096 * index
         << " /dev/urandom > C.BIN";
    must(make.str());
    // The inner image is put among the volume's files, so it is copied in and later compared like
    // the others. It holds A.BIN, so it is a file system with content of its own.
    if (v.holdsImageOfItself) {
        const std::string inner = files + "/IMAGE.IMG";
        must("truncate -s 8M " + q(inner) + " && mkfs.fat -F 16 -s 1 -n INNER -i " + kSharedSerial + " " + q(inner)
             + " >/dev/null && mcopy -i " + q(inner) + " " + q(files) + "/A.BIN ::/");
    }
    const std::string at = std::to_string(start);
    if (isExt(v.kind)) {
        // Where it lies: a large volume is not copied through its holes.
        const char *type = v.kind == Kind::Ext2 ? "ext2" : v.kind == Kind::Ext3 ? "ext3" : "ext4";
        // The size is given because the image goes on past the volume. Half the sectors are its
        // KiB: 131072 sectors become 65536k.
        must("mke2fs -q -F -t " + std::string(type) + " -L " + label + " " + v.mkfsOptions + " -d " + q(files)
             + " -E offset=" + std::to_string(start * 512) + ",nodiscard " + q(m_image) + " "
             + std::to_string(length / 2) + "k");
        return;
    }
    must("rm -f " + q(part) + " && truncate -s " + std::to_string(length * 512) + " " + q(part));
    switch (v.kind) {
    case Kind::Fat16:
        must("mkfs.fat -F 16 -n " + label + " -h " + at + (v.wholeTracks ? " -g 255/63 " : " ") + q(part) + " >/dev/null");
        break;
    case Kind::Fat32:
        must("mkfs.fat -F 32 -s 1 -n " + label + " -h " + at + (v.holdsImageOfItself ? std::string(" -i ") + kSharedSerial : "")
             + " " + q(part) + " >/dev/null");
        break;
    case Kind::Ntfs:
        // The exit in the loop makes one failed copy fail the whole command. Otherwise only the
        // last file's result would count.
        must("mkfs.ntfs -q -F -Q -L " + label + " -H 255 -S 63 -p " + at + " " + q(part) + " && for f in " + q(files)
             + "/*; do ntfscp -q " + q(part) + " \"$f\" \"/$(basename \"$f\")\" || exit 1; done");
        break;
    default:
        break;
    }
    // The reversed listing gives IMAGE.IMG, C.BIN, B.BIN, A.BIN.
    if (v.kind == Kind::Fat16 || v.kind == Kind::Fat32) // the image first: it lies at the data area's start
        must("cd " + q(files) + " && mcopy -i " + q(part) + " $(ls -r) ::/");
    // Without notrunc dd would cut the image off behind this volume. Blocks of zeros are skipped,
    // not written, which is right only because the new image already reads as zeros there.
    must("dd if=" + q(part) + " of=" + q(m_image) + " bs=1M oflag=seek_bytes seek=" + std::to_string(start * 512)
         + " conv=notrunc,sparse status=none && rm -f " + q(part));
}

void ScenarioDisk::zeroEbrOf(size_t i) const
{
    // The EBR is expected 2048 sectors before its logical volume, as sfdisk lays it out with MiB
    // alignment. Pass only logical volumes: for a primary one at sector 2048 the result is sector
    // 0, the partition table itself.
    must("dd if=/dev/zero of=" + q(m_image) + " bs=512 count=1 seek=" + std::to_string(m_starts[i] - 2048)
         + " conv=notrunc status=none");
}

std::vector<ScenarioDisk::Entry> ScenarioDisk::entries() const
{
    return parseDump(sh("sfdisk -d " + q(m_image)));
}

void ScenarioDisk::spoil(size_t volume, Fault fault) const
{
    const uint64_t start = m_starts[volume] * 512;
    // An inode's link count is changed through debugfs, which finds the inode by name. B.BIN has
    // one name, so a count of 2 is wrong. The other faults are bytes written at places worked out
    // from the boot sector.
    if (fault == Fault::WrongLinkCount) {
        must("debugfs -w -R 'sif /B.BIN links_count 2' " + extAt(m_image, start) + " 2>/dev/null");
        return;
    }
    const int fd = ::open(m_image.c_str(), O_RDWR);
    if (fd < 0)
        throw std::runtime_error("cannot open the image");
    uint8_t boot[512] = {};
    bool done = ::pread(fd, boot, sizeof boot, off_t(start)) == 512;
    // One failed write leaves done false and turns later writes into no-ops, so a single test at
    // the end covers them all.
    auto put = [&](uint64_t at, const void *bytes, size_t n) { done = done && ::pwrite(fd, bytes, n, off_t(at)) == ssize_t(n); };
    // Reads a little-endian field of the boot sector: the bytes 20 00 give 32.
    auto le = [&](size_t at, size_t n) {
        uint64_t v = 0;
        for (size_t k = 0; k < n; ++k)
            v |= uint64_t(boot[at + k]) << (8 * k);
        return v;
    };
    const bool fat32 = m_volumes[volume].kind == Kind::Fat32;
    switch (fault) {
    case Fault::Dirty: {
        // FAT32 keeps the mark in byte 0x41 of its boot sector, FAT12/16 in byte 0x25.
        const size_t at = fat32 ? 0x41 : 0x25;
        const uint8_t mark = boot[at] | 1;
        put(start + at, &mark, 1);
        break;
    }
    case Fault::LostCluster: {
        // Clusters are numbered from 2, so the last is the count plus 1. With 100000 sectors, 32
        // reserved, two tables of 776 and one sector a cluster there are 98416 clusters, and the
        // last, 98417, has its entry at byte 393668 of the table.
        const uint64_t reserved = le(0x0E, 2), tables = boot[0x10], tableSectors = le(0x24, 4);
        const uint64_t clusters = (le(0x20, 4) - reserved - tables * tableSectors) / boot[0x0D];
        const uint8_t end[4] = {0xFF, 0xFF, 0xFF, 0x0F};
        // The end mark goes into every table, so that they still agree and the only fault is a
        // cluster in use that no file owns.
        for (uint64_t t = 0; t < tables; ++t)
            put(start + (reserved + t * tableSectors) * 512 + (clusters + 1) * 4, end, 4);
        break;
    }
    case Fault::BackupOemName:
        // Field 0x32 is the sector of the backup boot sector. With 6 there the name is written at
        // byte 3075 of the volume, and the primary keeps its own.
        put(start + le(0x32, 2) * 512 + 3, "SPOILED!", 8);
        break;
    case Fault::WrongLinkCount:
        break;
    }
    ::close(fd);
    // The lost cluster and the backup's name rest on fields that only a FAT32 boot sector has, so
    // another kind is refused.
    if (!done || (!fat32 && fault != Fault::Dirty))
        throw std::runtime_error("cannot spoil the volume");
}

// An empty result means that nothing was found wrong. The table is judged first, then each volume,
// and all complaints are gathered so that one failure shows them together.
std::string ScenarioDisk::problems() const
{
    std::string out;
    int status = 0;
    const std::string verify = sh("sfdisk --verify " + q(m_image), &status);
    if (status != 0 || verify.find("No errors detected") == std::string::npos)
        out += "sfdisk --verify:\n" + verify;
    const std::string listing = sh("fdisk -l " + q(m_image));
    if (listing.find("not in disk order") != std::string::npos)
        out += "fdisk -l:\n" + listing;

    for (size_t i = 0; i < m_volumes.size(); ++i)
        out += problemsOf(i);
    return out;
}

std::string ScenarioDisk::problemsOf(size_t i) const
{
    std::string out;
    int status = 0;
    const std::vector<Entry> table = entries();
    const Entry *entry = nullptr;
    // An entry counts only if it starts exactly where the volume was made. Its size may have
    // changed, and the checks below use the size it has now.
    for (const Entry &e : table)
        if (e.start == m_starts[i] && e.type != 0x05)
            entry = &e;
    if (!entry)
        return "no entry holds volume " + std::to_string(i) + " at " + std::to_string(m_starts[i]) + "\n";
    const std::string files = m_dir + "/files" + std::to_string(i);
    const std::string part = m_dir + "/check.fs", got = m_dir + "/got";
    sh("rm -rf " + q(got) + " && mkdir -p " + q(got));
    std::string check, extract;
    if (isExt(m_volumes[i].kind)) {
        const std::string volume = extAt(m_image, entry->start * 512);
        // Checked where it lies, its checker does not see where the partition ends.
        const std::string bytes = sh("dumpe2fs -h " + volume
                                     + " 2>/dev/null | awk -F: '/^Block count/{c=$2} /^Block size/{s=$2} END{printf \"%.0f\", c*s}'");
        // The awk sum is 0 when dumpe2fs shows no superblock. Both that and an empty answer are
        // caught before stoull, which throws on empty text.
        if (bytes.empty() || bytes == "0" || std::stoull(bytes) > entry->size * 512)
            out += "volume " + std::to_string(i) + ": its " + bytes + " bytes do not fit its entry\n";
        // With -n the checker changes nothing, and -f makes it look even when the volume is marked
        // clean. The $f in the extract commands is left for the shell loop below.
        check = "e2fsck -fn " + volume;
        extract = "debugfs -R \"dump /$f " + got + "/$f\" " + volume;
    } else {
        // Exactly the entry's sectors are cut out, so a volume larger than its entry loses its end
        // and the tools meet it as the partition would show it.
        sh("dd if=" + q(m_image) + " of=" + q(part) + " bs=1M iflag=skip_bytes,count_bytes skip="
           + std::to_string(entry->start * 512) + " count=" + std::to_string(entry->size * 512) + " conv=sparse status=none");
        if (m_volumes[i].kind == Kind::Ntfs) {
            check = "ntfsfix -n " + q(part);
            extract = "ntfscat -f " + q(part) + " \"/$f\" > " + q(got) + "/\"$f\"";
        } else {
            check = "fsck.fat -n " + q(part);
            extract = "mcopy -n -i " + q(part) + " \"::/$f\" " + q(got) + "/";
        }
    }
    const std::string report = sh(check, &status);
    // fsck.fat names faults it leaves alone on its standard output and still exits 0.
    if (status != 0 || report.find("Dirty bit") != std::string::npos)
        out += "volume " + std::to_string(i) + ": " + check + ":\n" + report + "\n";
    // Results of the single extractions are not looked at: a file that could not be read shows up
    // as a missing or different checksum. Only the names of the originals are asked for, so extra
    // files on the volume go unnoticed.
    sh("for f in $(cd " + q(files) + " && ls); do " + extract + "; done");
    const std::string want = sh("cd " + q(files) + " && sha256sum * | sort");
    const std::string have = sh("cd " + q(got) + " && sha256sum * | sort");
    if (want != have)
        out += "volume " + std::to_string(i) + ": the files differ:\nwant\n" + want + "have\n" + have;
    sh("rm -rf " + q(part) + " " + q(got));
    return out;
}
