/*
 * Walks a FAT or an NTFS from its root into a map of paths, and reports how two such maps differ.
 * fatTree() and ntfsTree() open the volume and hand it to a reader that calls itself for each
 * subfolder. Both readers bring names, attributes and times to one form, so that differences() can
 * compare the fields with plain inequality. A folder that cannot be read adds nothing below it,
 * which shows as missing paths against a whole tree.
 */
#include "VolumeTree.h"

#include "FatDisk.h"
#include "FatFileStream.h"
#include "FatVolume.h"
#include "NtfsLibrary.h"
#include "Utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

using namespace velnar::volumes;

namespace {

constexpr int64_t kTicks = 10000000;          // 100-ns units a second
constexpr int64_t kEpochGap = 11644473600LL;  // seconds from 1601 to 1970

// Upper case as NTFS compares names, through its own table.
std::string upper(std::u16string s)
{
    // Built once, with an entry for each UTF-16 unit, so no unit can index past its end; the
    // library takes the table's size in bytes, hence the doubling.
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(65536);
        ntfs_upcase_table_build(reinterpret_cast<ntfschar *>(t.data()), u32(t.size() * 2));
        return t;
    }();
    for (char16_t &c : s)
        c = table[c];
    return utf8Of(s);
}

void readFatFolder(const FatVolume &fat, uint32_t cluster, const std::string &path, VolumeTree &tree)
{
    std::vector<FatEntry> entries;
    if (!fat.entries(cluster, entries))
        return;
    std::vector<uint8_t> piece(1 << 20);
    for (const FatEntry &e : entries) {
        const std::string child = path + "/" + utf8Of(e.name());
        TreeNode &n = tree[child];
        n.folder = e.folder();
        n.size = e.size;
        // The mask leaves out bits such as FAT's folder bit 0x10, which the folder field already
        // holds: 0x30 becomes 0x20.
        n.attributes = e.attributes & 0x27;
        n.dosName = upper(e.shortText());
        // One step of createdTenMs is 10 ms, or 100000 ticks: 150 steps add 15000000 ticks, 1.5
        // seconds.
        n.created = fatTimeToUnix(e.createdDate, e.createdTime) * kTicks + int64_t(e.createdTenMs) * 100000;
        n.modified = fatTimeToUnix(e.modifiedDate, e.modifiedTime) * kTicks;
        n.accessed = fatTimeToUnix(e.accessedDate, 0) * kTicks;
        if (n.folder) {
            readFatFolder(fat, e.firstCluster, child, tree);
            continue;
        }
        FatFileStream stream(fat, e.firstCluster, e.size);
        Digest d;
        for (int64_t got; (got = stream.read(piece.data(), piece.size())) > 0;)
            d.add(piece.data(), uint64_t(got));
        // A file that could not be read to its end gets digest 0 instead of the digest of its
        // first part.
        n.digest = stream.remaining() == 0 ? d.value() : 0;
    }
}

struct Listed {
    std::u16string name;
    int type;
    uint64_t mref;
    unsigned dtype;
};

// Called by ntfs_readdir for each name; the name comes with its length in UTF-16 units, MREF drops
// the sequence number from the reference, and returning 0 keeps the listing going.
int collect(void *context, const ntfschar *name, const int length, const int type, const s64, const MFT_REF mref,
            const unsigned dtype)
{
    auto *out = static_cast<std::vector<Listed> *>(context);
    std::u16string units(reinterpret_cast<const char16_t *>(name), size_t(length));
    out->push_back({units, type, MREF(mref), dtype});
    return 0;
}

int64_t unixTicks(sle64 t)
{
    // 116444736000000000 ticks since 1601 are 0 here, the start of 1970.
    return int64_t(sle64_to_cpu(t)) - kEpochGap * kTicks;
}

void readNtfsFolder(ntfs_volume *vol, uint64_t ref, const std::string &path, VolumeTree &tree)
{
    std::vector<Listed> listed;
    // Sequence number 0 makes the library open the record without checking its sequence.
    ntfs_inode *dir = ntfs_inode_open(vol, MK_MREF(ref, 0));
    if (!dir)
        return;
    s64 position = 0;
    ntfs_readdir(dir, &position, &listed, collect);
    ntfs_inode_close(dir);
    // A file with a separate DOS name is listed twice under one record number, in either order, so
    // the DOS names are gathered before the nodes are made.
    std::map<uint64_t, std::string> dosNames;
    for (const Listed &l : listed)
        if (l.type == FILE_NAME_DOS || l.type == FILE_NAME_WIN32_AND_DOS)
            dosNames[l.mref] = upper(l.name);
    std::vector<uint8_t> piece(1 << 20);
    for (const Listed &l : listed) {
        // The DOS entry has served its purpose above; the volume's own metadata files and the
        // links to the folder and its parent are no part of the tree, and following "." would
        // never end.
        if (l.type == FILE_NAME_DOS || l.mref < FILE_first_user || l.name == u"." || l.name == u"..")
            continue;
        const std::string child = path + "/" + utf8Of(l.name);
        TreeNode &n = tree[child];
        n.folder = l.dtype == NTFS_DT_DIR;
        // Empty when the file has no DOS name.
        n.dosName = dosNames[l.mref];
        ntfs_inode *ni = ntfs_inode_open(vol, MK_MREF(l.mref, 0));
        if (!ni)
            continue;
        n.attributes = le32_to_cpu(ni->flags) & 0x27;
        n.created = unixTicks(ni->creation_time);
        n.modified = unixTicks(ni->last_data_change_time);
        n.accessed = unixTicks(ni->last_access_time);
        if (!n.folder) {
            // Only the unnamed stream, the file's ordinary content, is measured.
            if (ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0)) {
                n.size = uint64_t(na->data_size);
                Digest d;
                for (s64 at = 0; at < na->data_size;) {
                    // The last read is cut to what is left: 2621440 bytes are read as 1048576,
                    // 1048576 and 524288.
                    const s64 got = ntfs_attr_pread(na, at, std::min<s64>(s64(piece.size()), na->data_size - at), piece.data());
                    if (got <= 0)
                        break;
                    d.add(piece.data(), uint64_t(got));
                    at += got;
                }
                n.digest = d.value();
                ntfs_attr_close(na);
            }
        }
        // Closed before the descent, so that nested folders do not pile up open inodes.
        ntfs_inode_close(ni);
        if (n.folder)
            readNtfsFolder(vol, l.mref, child, tree);
    }
}

} // namespace

VolumeTree fatTree(const std::string &image, uint64_t offset, uint64_t length)
{
    VolumeTree tree;
    const int fd = ::open(image.c_str(), O_RDONLY);
    if (fd < 0)
        return tree;
    // Cluster 0 stands for the root folder. The reader is gone before the descriptor it was given
    // is closed.
    if (auto fat = FatVolume::open(fd, offset, length, false))
        readFatFolder(*fat, 0, "", tree);
    ::close(fd);
    return tree;
}

VolumeTree ntfsTree(const std::string &volume)
{
    VolumeTree tree;
    ntfs_volume *vol = ntfs_mount(volume.c_str(), NTFS_MNT_RDONLY);
    if (!vol)
        return tree;
    readNtfsFolder(vol, FILE_root, "", tree);
    ntfs_umount(vol, FALSE);
    return tree;
}

uint64_t ntfsUsedBytes(const std::string &volume)
{
    ntfs_volume *vol = ntfs_mount(volume.c_str(), NTFS_MNT_RDONLY);
    if (!vol)
        return 0;
    uint64_t used = 0;
    // The call also fills in free_clusters, so it must come first: 25600 clusters of 4096 bytes
    // with 20000 free give 22937600. If it fails the answer stays 0.
    if (ntfs_volume_get_free_space(vol) == 0)
        used = uint64_t(vol->nr_clusters - vol->free_clusters) * vol->cluster_size;
    ntfs_umount(vol, FALSE);
    return used;
}

std::string differences(const VolumeTree &want, const VolumeTree &have, size_t limit)
{
    std::ostringstream out;
    size_t count = 0;
    // Counts lines past the limit without printing them, for the closing line: 23 differences with
    // a limit of 20 give 20 lines and "... 3 more". Equal trees give an empty string.
    auto note = [&](const std::string &line) {
        if (count++ < limit)
            out << line << "\n";
    };
    for (const auto &w : want) {
        auto h = have.find(w.first);
        if (h == have.end()) {
            note("missing: " + w.first);
            continue;
        }
        const TreeNode &a = w.second, &b = h->second;
        auto field = [&](const char *name, auto x, auto y) {
            if (x != y) {
                std::ostringstream line;
                line << w.first << ": " << name << " " << x << " became " << y;
                note(line.str());
            }
        };
        field("folder", a.folder, b.folder);
        field("size", a.size, b.size);
        field("digest", a.digest, b.digest);
        field("attributes", a.attributes, b.attributes);
        field("8.3 name", a.dosName, b.dosName);
        field("created", a.created, b.created);
        field("modified", a.modified, b.modified);
        field("accessed", a.accessed, b.accessed);
    }
    for (const auto &h : have)
        if (!want.count(h.first))
            note("extra: " + h.first);
    if (count > limit)
        out << "... " << count - limit << " more\n";
    return out.str();
}
