#include "ConvertPlan.h"

#include "EngineInterface.h"
#include "FatTreeWalker.h"
#include "FatVolume.h"
#include "NtfsLibrary.h"

#include <algorithm>
#include <unordered_set>

namespace velnar {
namespace jobs {

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kRecordBytes = 1024;      // an MFT record, as mkntfs makes them
constexpr uint64_t kIndexBlockBytes = 4096;  // a folder's index block

uint64_t roundUp(uint64_t value, uint64_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// NTFS's own upper-case table, which decides which names of a folder are one.
const std::vector<char16_t> &upcase()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(65536);
        ntfs_upcase_table_build(reinterpret_cast<ntfschar *>(t.data()), u32(t.size() * sizeof(char16_t)));
        return t;
    }();
    return table;
}

std::u16string upper(const std::u16string &name)
{
    const std::vector<char16_t> &table = upcase();
    std::u16string out(name);
    for (char16_t &c : out)
        c = table[c];
    return out;
}

// An index entry of one name: its header and the file-name attribute, in 8-byte steps.
uint64_t indexEntryBytes(size_t units)
{
    return roundUp(0x10 + 0x42 + 2 * units, 8);
}

// The names a new root folder holds before any file is added.
const char16_t *const kSystemNames[] = {u"$MFT", u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".",
                                        u"$Bitmap", u"$Boot", u"$BadClus", u"$Secure", u"$UpCase", u"$Extend"};

bool deviceName(const std::u16string &name)
{
    // CON, PRN, AUX, NUL, COM1..9 and LPT1..9, alone or before an extension.
    auto stem = [&](size_t n) { return name.size() == n || (name.size() > n && name[n] == u'.'); };
    const std::u16string u = upper(name.substr(0, std::min<size_t>(name.size(), 4)));
    if (stem(3) && (u.compare(0, 3, u"CON") == 0 || u.compare(0, 3, u"PRN") == 0 || u.compare(0, 3, u"AUX") == 0
                    || u.compare(0, 3, u"NUL") == 0))
        return true;
    return stem(4) && (u.compare(0, 3, u"COM") == 0 || u.compare(0, 3, u"LPT") == 0) && u[3] >= u'1' && u[3] <= u'9';
}

} // namespace

uint32_t ConvertPlan::clusterBytesFor(uint64_t volumeBytes)
{
    // mkntfs: 4 KiB, doubled until the clusters can be counted in 32 bits.
    uint64_t bytes = 4096;
    while (volumeBytes / bytes > 0xFFFFFFFFull && bytes < (uint64_t(2) << 20))
        bytes *= 2;
    return uint32_t(bytes);
}

uint64_t ConvertPlan::freshBytes(uint64_t volumeBytes)
{
    const uint64_t cluster = clusterBytesFor(volumeBytes);
    // The journal's size follows mkntfs's rule; the bitmap has a bit per cluster; the rest
    // (the MFT's first records, the upper-case table, the security index, the boot files) is
    // under half a MiB, each rounded to clusters.
    uint64_t logFile;
    if (volumeBytes < 2 * kMiB)
        logFile = 256 * 1024;
    else if (volumeBytes < 4000000)
        logFile = 512 * 1024;
    else if (volumeBytes <= 200 * kMiB)
        logFile = 2 * kMiB;
    else if (volumeBytes >= (uint64_t(12) << 30))
        logFile = 64 * kMiB;
    else
        logFile = volumeBytes / 200 / cluster * cluster;
    const uint64_t bitmap = roundUp((volumeBytes / cluster + 7) / 8, cluster);
    return roundUp(logFile, cluster) + bitmap + 512 * 1024 + 16 * cluster;
}

uint64_t ConvertPlan::mftBytes() const
{
    // Records come in steps of 16 and the MFT's own bitmap grows with them.
    const uint64_t records = m_files + m_folders + 16;
    return roundUp(records * kRecordBytes, m_clusterBytes) + roundUp(records / 8 + 8, m_clusterBytes) + 64 * 1024;
}

uint64_t ConvertPlan::ntfsBytes() const
{
    return freshBytes(m_volumeBytes) + mftBytes() + m_dataBytes + m_indexBytes + kMiB;
}

int ConvertPlan::checkName(const std::u16string &name)
{
    if (name.empty())
        return VE_EILSEQ;
    if (name.size() > 255)
        return VE_ENAMETOOLONG;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == u'"' || c == u'*' || c == u'/' || c == u':' || c == u'<' || c == u'>' || c == u'?'
            || c == u'\\' || c == u'|')
            return VE_EILSEQ;
        // A surrogate only as the first half of a pair followed by its second half.
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 == name.size() || name[i + 1] < 0xDC00 || name[i + 1] >= 0xE000)
                return VE_EILSEQ;
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return VE_EILSEQ;
        }
    }
    return deviceName(name) ? VE_EILSEQ : VE_OK;
}

int ConvertPlan::checkFolder(const std::vector<volumes::FatEntry> &entries, bool root)
{
    // Every name a folder's index will hold, upper-cased as NTFS compares them: the long name
    // and, where it differs from it, the 8.3 name.
    std::unordered_set<std::u16string> names;
    uint64_t indexBytes = 0;
    if (root) {
        for (const char16_t *name : kSystemNames) {
            names.insert(name);
            indexBytes += indexEntryBytes(std::char_traits<char16_t>::length(name));
        }
    }
    for (const volumes::FatEntry &e : entries) {
        const std::u16string name = e.name(), dos = e.shortText();
        int rc = checkName(name);
        if (rc == VE_OK)
            rc = checkName(dos);
        if (rc != VE_OK)
            return rc;
        const std::u16string upperName = upper(name), upperDos = upper(dos);
        if (!names.insert(upperName).second)
            return VE_EEXIST;
        indexBytes += indexEntryBytes(name.size());
        if (upperDos != upperName) {
            if (!names.insert(upperDos).second)
                return VE_EEXIST;
            indexBytes += indexEntryBytes(dos.size());
        }
    }
    // A few entries stay in the folder's own record; more go to index blocks, which a B-tree
    // leaves at least half full.
    if (indexBytes > 256) {
        const uint64_t blockBytes = std::max<uint64_t>(kIndexBlockBytes, m_clusterBytes);
        m_indexBytes += (2 * indexBytes / (kIndexBlockBytes - 0x58) + 2) * blockBytes;
    }
    return VE_OK;
}

void ConvertPlan::count(const volumes::FatEntry &e)
{
    if (e.folder()) {
        ++m_folders;
        m_folderClusters.push_back(e.firstCluster);
        return;
    }
    ++m_files;
    m_fileBytes += e.size;
    // Data small enough stays in the file's own record beside its two names, times and
    // security descriptor.
    const uint64_t longName = roundUp(0x18 + 0x42 + 2 * e.name().size(), 8);
    const uint64_t dosName = roundUp(0x18 + 0x42 + 2 * 12, 8);
    const uint64_t room = kRecordBytes - 0x38 - 8 - 0x60 - 0x68 - 0x18 - 64;
    if (e.size > room - std::min(room, longName + dosName))
        m_dataBytes += roundUp(e.size, m_clusterBytes);
}

int ConvertPlan::read(DiskImage &image, uint64_t offset, uint64_t length)
{
    *this = ConvertPlan();
    if (!image.isOpen() || offset > image.size() || length > image.size() - offset || length < 2 * kMiB)
        return length < 2 * kMiB ? VE_ENOSPC : VE_EINVAL;
    auto fat = volumes::FatVolume::open(image.fd(), offset, length, false);
    if (!fat)
        return VE_INVALID_FILESYSTEM;
    // mkntfs leaves the partition's last sector to the backup boot sector.
    m_clusterBytes = clusterBytesFor(length);
    m_volumeBytes = (length - kSectorSize) / m_clusterBytes * m_clusterBytes;

    const uint64_t fatCluster = fat->clusterBytes();
    const uint64_t limit = uint64_t(fat->boot().clusterCount()) + 2;
    bool root = true;
    FatTreeWalker walker;
    walker.folder = [&](const std::vector<volumes::FatEntry> &entries) {
        const int rc = checkFolder(entries, root);
        root = false;
        return rc;
    };
    walker.entry = [&](const volumes::FatEntry &e, uint64_t, uint64_t &) -> int {
        if (!e.folder() && e.size > 0
            && (e.firstCluster < 2 || e.firstCluster >= limit || (e.size + fatCluster - 1) / fatCluster > limit - 2))
            return VE_VOLUME_NEEDS_CHECK;
        count(e);
        return VE_OK;
    };
    const int rc = walker.walk(*fat, 0);
    if (rc != VE_OK)
        return rc;
    return ntfsBytes() <= m_volumeBytes ? VE_OK : VE_ENOSPC;
}

} // namespace jobs
} // namespace velnar
