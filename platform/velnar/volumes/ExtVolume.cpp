#include "ExtVolume.h"

#include "BootSector.h"
#include "ByteRange.h"

#include <ext2fs/ext2fs.h>

#include <algorithm>
#include <cstring>

namespace velnar {
namespace volumes {

namespace {

using jobs::le16;
using jobs::le32;

// The superblock's counts against the range, before the library sizes anything by them.
bool superblockFits(const ByteRange &range)
{
    uint8_t sb[1024];
    if (!range.read(1024, sb, sizeof sb) || le16(sb + 0x38) != 0xEF53)
        return false;
    const uint32_t logSize = le32(sb + 0x18);
    if (logSize > 6)
        return false;
    const uint64_t blockSize = 1024u << logSize;
    uint64_t blocks = le32(sb + 0x04);
    if (le32(sb + 0x60) & 0x80) // 64-bit block numbers
        blocks |= uint64_t(le32(sb + 0x150)) << 32;
    const uint32_t blocksPerGroup = le32(sb + 0x20), inodesPerGroup = le32(sb + 0x28);
    // A group's block bitmap is one block; with bigalloc its bits are clusters.
    const uint32_t unitsPerGroup = le32(sb + 0x64) & 0x200 ? le32(sb + 0x24) : blocksPerGroup;
    return blocks != 0 && blocks <= range.length() / blockSize && blocksPerGroup != 0 && inodesPerGroup != 0
           && unitsPerGroup != 0 && unitsPerGroup <= 8 * blockSize && le32(sb + 0x14) < blocks;
}

struct Listing {
    ext2_filsys fs;
    std::vector<Entry> *entries;
};

int fillEntry(ext2_ino_t, int, struct ext2_dir_entry *dirent, int, int, char *, void *context)
{
    auto *listing = static_cast<Listing *>(context);
    const int nameLength = ext2fs_dirent_name_len(dirent);
    Entry e;
    e.name.assign(dirent->name, size_t(nameLength));
    if (e.name == "." || e.name == ".." || dirent->inode == 0)
        return 0;
    struct ext2_inode_large inode {};
    if (ext2fs_read_inode_full(listing->fs, dirent->inode, reinterpret_cast<struct ext2_inode *>(&inode),
                               sizeof inode) == 0) {
        e.folder = LINUX_S_ISDIR(inode.i_mode);
        e.size = e.folder ? 0 : EXT2_I_SIZE(&inode);
        e.modified = int64_t(inode.i_mtime);
        e.accessed = int64_t(inode.i_atime);
        // Inodes of 256 bytes and more keep a birth time; older ones only the change time.
        const bool hasBirth = EXT2_INODE_SIZE(listing->fs->super) > EXT2_GOOD_OLD_INODE_SIZE
                              && inode.i_extra_isize >= offsetof(struct ext2_inode_large, i_crtime_extra)
                                                            - EXT2_GOOD_OLD_INODE_SIZE;
        e.created = hasBirth ? int64_t(inode.i_crtime) : int64_t(inode.i_ctime);
    }
    listing->entries->push_back(std::move(e));
    return 0;
}

} // namespace

std::unique_ptr<ExtVolume> ExtVolume::open(int fd, uint64_t offset, uint64_t length, bool writable)
{
    const ByteRange range(fd, offset, length);
    if (!superblockFits(range))
        return nullptr;
    // The library opens a path: this process's own descriptor of the image is one, and it names
    // the file already checked to be a regular one.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys fs = nullptr;
    const int flags = EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP;
    if (ext2fs_open2(path.c_str(), options.c_str(), flags, 0, 0, unix_io_manager, &fs) != 0)
        return nullptr;
    std::unique_ptr<ExtVolume> volume(new ExtVolume(range, writable));
    volume->m_fs = fs;
    return volume;
}

ExtVolume::~ExtVolume()
{
    if (m_fs)
        ext2fs_close_free(&m_fs);
}

std::string ExtVolume::label() const
{
    const char *name = reinterpret_cast<const char *>(m_fs->super->s_volume_name);
    return std::string(name, strnlen(name, sizeof m_fs->super->s_volume_name));
}

uint64_t ExtVolume::sizeBytes() const
{
    return ext2fs_blocks_count(m_fs->super) * m_fs->blocksize;
}

uint64_t ExtVolume::freeBytes() const
{
    return std::min(ext2fs_free_blocks_count(m_fs->super), ext2fs_blocks_count(m_fs->super)) * m_fs->blocksize;
}

uint32_t ExtVolume::clusterBytes() const
{
    return m_fs->blocksize;
}

namespace {

// The blocks a group keeps for itself: its inode table and two bitmaps, and where it holds
// them, a superblock copy and the descriptor blocks (a meta_bg group only its own one).
uint64_t groupOverhead(ext2_filsys fs, uint64_t group, uint64_t oldDescBlocks)
{
    blk64_t super = 0, oldDesc = 0, newDesc = 0;
    ext2fs_super_and_bgd_loc2(fs, dgrp_t(group), &super, &oldDesc, &newDesc, nullptr);
    uint64_t n = uint64_t(fs->inode_blocks_per_group) + 2;
    if (group == 0 || super)
        ++n;
    if (oldDesc)
        n += oldDescBlocks;
    else if (newDesc)
        ++n;
    return n;
}

// A volume the resizer shrinks only when forced: one it would send to the checker first, and a
// bigalloc one (its support for those is untested by its own account, and forced it can leave
// a damaged volume). One with stable inode numbers it never shrinks.
bool notShrinkable(struct ext2_super_block *sb)
{
    return ext2fs_has_feature_bigalloc(sb) || (sb->s_state & EXT2_ERROR_FS) || !(sb->s_state & EXT2_VALID_FS)
           || ext2fs_free_blocks_count(sb) > ext2fs_blocks_count(sb) || sb->s_free_inodes_count > sb->s_inodes_count
           || sb->s_last_orphan != 0 || ext2fs_has_feature_journal_needs_recovery(sb)
           || (sb->s_feature_compat & ~EXT2_LIB_FEATURE_COMPAT_SUPP) || sb->s_log_groups_per_flex > 31
           || ext2fs_has_feature_stable_inodes(sb);
}

} // namespace

// The resizer's own sum, read from the superblock and the group descriptors: the groups the
// used inodes need, each group's free blocks and metadata, slack for a flexible group's tables
// at the new end and for extent trees that grow while blocks move. Shrinking to anything less
// is refused by the resizer, so nothing less is ever offered.
uint64_t ExtVolume::minimumBytes() const
{
    struct ext2_super_block *sb = m_fs->super;
    const uint64_t blocks = ext2fs_blocks_count(sb);
    const uint64_t perGroup = EXT2_BLOCKS_PER_GROUP(sb);
    const uint64_t groupCount = m_fs->group_desc_count;
    if (notShrinkable(sb) || perGroup == 0 || sb->s_inodes_per_group == 0 || groupCount == 0)
        return blocks * m_fs->blocksize;
    const bool flex = ext2fs_has_feature_flex_bg(sb);
    const uint64_t flexSize = uint64_t(1) << sb->s_log_groups_per_flex;
    const uint64_t oldDescBlocks = ext2fs_has_feature_meta_bg(sb) ? uint64_t(sb->s_first_meta_bg)
                                                                  : uint64_t(m_fs->desc_blocks) + sb->s_reserved_gdt_blocks;
    auto overhead = [&](uint64_t group) { return groupOverhead(m_fs, group, oldDescBlocks); };
    // Groups up to the end of the flexible group holding the last one.
    auto flexEnd = [&](uint64_t groups) {
        return std::min(groups + flexSize - (groups & (flexSize - 1)), groupCount);
    };

    const uint64_t inodes = uint64_t(sb->s_inodes_count) - sb->s_free_inodes_count;
    uint64_t groups = (inodes + sb->s_inodes_per_group - 1) / sb->s_inodes_per_group;
    if (groups == 0 || groups > groupCount)
        return blocks * m_fs->blocksize; // no inode in use, or more than it has room for

    // The blocks that hold data: all but what is free and what the groups keep for themselves.
    uint64_t dataNeeded = blocks;
    for (uint64_t g = 0; g < groupCount; ++g) {
        const uint64_t n = std::min<uint64_t>(ext2fs_bg_free_blocks_count(m_fs, dgrp_t(g)), perGroup) + overhead(g);
        if (dataNeeded < n)
            return blocks * m_fs->blocksize; // the counts do not add up: not shrunk
        dataNeeded -= n;
    }

    uint64_t tableGroups = flex ? flexEnd(groups) : groups;
    uint64_t room = perGroup * groups, lastStart = 0;
    for (uint64_t g = 0; g < tableGroups; ++g) {
        const uint64_t o = overhead(g);
        // What the groups before the last hold decides how full the last one must be.
        if (g + 1 < groups)
            lastStart += perGroup - o;
        room = room > o ? room - o : 0;
    }
    // More groups while the data does not fit (unsigned arithmetic, as the resizer's own).
    while (dataNeeded > room) {
        const uint64_t more = (dataNeeded - room + perGroup - 1) / perGroup;
        room += perGroup * more;
        lastStart += perGroup - overhead(groups - 1);
        uint64_t g = tableGroups;
        groups += more;
        if (groups > groupCount)
            return blocks * m_fs->blocksize; // needs more groups than it has: no shrink
        if (!flex)
            tableGroups = groups;
        else if (groups > tableGroups)
            tableGroups = flexEnd(groups);
        for (; g < tableGroups; ++g) {
            const uint64_t o = overhead(g);
            if (g + 1 < groups)
                lastStart += perGroup - o;
            room -= o;
        }
    }

    // The last group: the metadata of its flexible group (all of it while there is only the
    // first one), the data that does not fit before it, at least 50 blocks.
    uint64_t last = 0;
    uint64_t from = groups - 1;
    if (flex && (from & ~(flexSize - 1)) == 0)
        from &= ~(flexSize - 1);
    for (uint64_t g = from; g < tableGroups; ++g)
        last += overhead(g);
    last += lastStart < dataNeeded ? std::max<uint64_t>(dataNeeded - lastStart, 50) : 50;
    last += sb->s_first_data_block;
    uint64_t need = perGroup * (groups - 1) + last;
    need = std::max<uint64_t>(need, ext2fs_inode_table_loc(m_fs, dgrp_t(groups - 1)) + m_fs->inode_blocks_per_group);
    if (need >= blocks)
        return blocks * m_fs->blocksize;
    if (ext2fs_has_feature_extents(sb)) {
        // Worst case, every moved block is an extent of its own and each inode needs a block.
        const uint64_t perBlock = m_fs->blocksize / sizeof(struct ext3_extent) - 1;
        const uint64_t worst = std::max<uint64_t>((dataNeeded + perBlock - 1) / perBlock, inodes);
        need += std::min((blocks - need) / 500, worst);
    }
    return need * m_fs->blocksize;
}

bool ExtVolume::journalToRecover() const
{
    return ext2fs_has_feature_journal_needs_recovery(m_fs->super);
}

bool ExtVolume::orphansToFinish() const
{
    return m_fs->super->s_last_orphan != 0;
}

bool ExtVolume::errorsMarked() const
{
    return (m_fs->super->s_state & EXT2_ERROR_FS) != 0;
}

bool ExtVolume::bigalloc() const
{
    return ext2fs_has_feature_bigalloc(m_fs->super);
}

unsigned ExtVolume::lookup(const std::string &path) const
{
    ext2_ino_t ino = 0;
    if (path.empty() || path == "/")
        return EXT2_ROOT_INO;
    if (ext2fs_namei(m_fs, EXT2_ROOT_INO, EXT2_ROOT_INO, path.c_str(), &ino) != 0)
        return 0;
    return ino;
}

bool ExtVolume::list(const std::string &folder, std::vector<Entry> &entries)
{
    entries.clear();
    const ext2_ino_t ino = lookup(folder);
    if (ino == 0 || ext2fs_check_directory(m_fs, ino) != 0)
        return false;
    Listing listing{m_fs, &entries};
    if (ext2fs_dir_iterate2(m_fs, ino, 0, nullptr, fillEntry, &listing) != 0)
        return false;
    // lost+found is the checker's, not the user's.
    if (folder.empty() || folder == "/")
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry &e) { return e.name == "lost+found"; }),
                      entries.end());
    return true;
}

int64_t ExtVolume::read(const std::string &file, uint64_t offset, void *buffer, uint64_t length)
{
    const ext2_ino_t ino = lookup(file);
    struct ext2_inode inode {};
    // Only a regular file has bytes to read: a link's target is kept in its block pointers.
    if (ino == 0 || ext2fs_read_inode(m_fs, ino, &inode) != 0 || !LINUX_S_ISREG(inode.i_mode))
        return -1;
    ext2_file_t handle = nullptr;
    if (ext2fs_file_open(m_fs, ino, 0, &handle) != 0)
        return -1;
    int64_t total = -1;
    if (ext2fs_file_llseek(handle, offset, EXT2_SEEK_SET, nullptr) == 0) {
        total = 0;
        auto *out = static_cast<char *>(buffer);
        while (uint64_t(total) < length) {
            unsigned int got = 0;
            const unsigned int want = unsigned(std::min<uint64_t>(length - uint64_t(total), 1u << 20));
            if (ext2fs_file_read(handle, out + total, want, &got) != 0) {
                total = -1;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
    }
    ext2fs_file_close(handle);
    return total;
}

bool ExtVolume::setLabel(const std::string &label)
{
    struct ext2_super_block *primary = m_fs->super;
    if (!m_writable || label.size() > sizeof primary->s_volume_name)
        return false;
    // The library would write the primary superblock in pieces (only what changed), and a kill
    // between two of them leaves a checksum that does not match: each copy is made here, whole.
    std::vector<uint64_t> places = {SUPERBLOCK_OFFSET};
    for (dgrp_t g = 1; g < m_fs->group_desc_count; ++g) {
        blk64_t super = 0;
        ext2fs_super_and_bgd_loc2(m_fs, g, &super, nullptr, nullptr, nullptr);
        if (super)
            places.push_back(uint64_t(super) * m_fs->blocksize);
    }
    for (uint64_t at : places) {
        struct ext2_super_block sb;
        static_assert(sizeof sb == SUPERBLOCK_SIZE, "a superblock is written whole");
        if (!m_range.read(at, &sb, sizeof sb))
            return false;
        // A copy that is not this volume's (overwritten, or left by an earlier one) stays as it is.
        if (sb.s_magic != EXT2_SUPER_MAGIC || std::memcmp(sb.s_uuid, primary->s_uuid, sizeof sb.s_uuid) != 0)
            continue;
        std::memset(sb.s_volume_name, 0, sizeof sb.s_volume_name);
        std::memcpy(sb.s_volume_name, label.data(), label.size());
        ext2fs_superblock_csum_set(m_fs, &sb);
        if (!m_range.write(at, &sb, sizeof sb))
            return false;
    }
    return m_range.sync();
}

} // namespace volumes
} // namespace velnar
