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
    return blocks != 0 && blocks <= range.length() / blockSize && blocksPerGroup != 0 && inodesPerGroup != 0
           && blocksPerGroup <= 8 * blockSize && le32(sb + 0x14) < blocks;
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
    if (!superblockFits(ByteRange(fd, offset, length)))
        return nullptr;
    // The library opens a path: this process's own descriptor of the image is one, and it names
    // the file already checked to be a regular one.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys fs = nullptr;
    const int flags = EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP | (writable ? EXT2_FLAG_RW : 0);
    if (ext2fs_open2(path.c_str(), options.c_str(), flags, 0, 0, unix_io_manager, &fs) != 0)
        return nullptr;
    std::unique_ptr<ExtVolume> volume(new ExtVolume());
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

uint64_t ExtVolume::minimumBytes() const
{
    const struct ext2_super_block *sb = m_fs->super;
    const uint64_t blocks = ext2fs_blocks_count(m_fs->super);
    const uint64_t used = blocks - std::min<uint64_t>(ext2fs_free_blocks_count(m_fs->super), blocks);
    const uint64_t perGroup = sb->s_blocks_per_group;
    const uint64_t usedInodes = sb->s_inodes_count - std::min(sb->s_free_inodes_count, sb->s_inodes_count);
    const uint64_t inodeGroups = std::max<uint64_t>(1, (usedInodes + sb->s_inodes_per_group - 1) / sb->s_inodes_per_group);
    // The resizer keeps room for a whole flexible group's bitmaps and inode tables at the new
    // end, however few groups remain, besides the descriptors, a few blocks of its own and
    // room for growing extent trees.
    const uint64_t flexGroups = ext2fs_has_feature_flex_bg(m_fs->super) ? (uint64_t(1) << std::min<uint32_t>(sb->s_log_groups_per_flex, 16)) : 1;
    const uint64_t groupTables = uint64_t(m_fs->inode_blocks_per_group) + 2;
    const uint64_t reserve = (flexGroups + 1) * groupTables + m_fs->desc_blocks + sb->s_reserved_gdt_blocks + 1 + 100
                             + sb->s_first_data_block + blocks / 500;
    const uint64_t need = std::max(used, inodeGroups * perGroup) + reserve;
    return std::min(need, blocks) * m_fs->blocksize;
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
    if (label.size() > sizeof m_fs->super->s_volume_name || !(m_fs->flags & EXT2_FLAG_RW))
        return false;
    std::memset(m_fs->super->s_volume_name, 0, sizeof m_fs->super->s_volume_name);
    std::memcpy(m_fs->super->s_volume_name, label.data(), label.size());
    // Only the superblock and its copies change; the group descriptors stay as they are.
    m_fs->flags |= EXT2_FLAG_SUPER_ONLY;
    ext2fs_mark_super_dirty(m_fs);
    return ext2fs_flush(m_fs) == 0;
}

} // namespace volumes
} // namespace velnar
