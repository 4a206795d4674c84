// Gives a file-system tool one byte range of a disk image as if it were a whole file, and keeps
// the old bytes of every block before the tool first overwrites it.
//
// Loaded with LD_PRELOAD into resize2fs, ntfsresize and their checkers (see jobs/RangeTool).
// The tool is given a name no file can have (VELNAR_RANGE_NAME); opening it gives a descriptor
// of the image the engine passed down open (VELNAR_RANGE_FD), through which every read and write
// lands at VELNAR_RANGE_OFFSET and none reaches past VELNAR_RANGE_LENGTH bytes: the tool sees a
// regular file of that size. The descriptor being the engine's own keeps the engine's lock on the
// image for as long as the tool runs, even if the engine is killed meanwhile.
//
// With an undo log (VELNAR_RANGE_UNDO_FD) each write first appends the old bytes of every block
// it touches for the first time and makes them durable (fdatasync): whatever a kill or a power
// cut leaves, the log holds every block that may have changed. Then, for the blocks the log holds
// old bytes of, it appends the checksums of what the write leaves in them, also durable before
// the write begins: the repair acts only on blocks that hold one of the states the log knows. Blocks the file system does not
// use need no keeping; VELNAR_RANGE_FREE_FD, when given, is a file of one bit per block, set for
// those. Without an undo log the range is read-only. A write that cannot be made, to the log or to the image, fails in the tool with its
// errno, and "velnar-range: write failed: <errno>" goes to the tool's standard error.
//
// Only the descriptors opened through the name are handled here; every other call goes straight
// to the C library. All of them share one open description of the image, so nothing the tool asks
// of one may reach that description past this library: append mode (which would send every write
// to the image's end), transfers the kernel makes on its own (splice, sendfile, copy_file_range,
// the C library's asynchronous I/O) and a descriptor handed to a program the tool starts are
// refused; a descriptor closed by number ranges stops counting as the range's.
//
// The image itself stays out of the tool's reach: the descriptors this library holds of it (the
// one the engine passed down, kept open for the engine's lock, and its own) act as if they were
// not open, and no path that leads to the image (/proc/self/fd/<n>,
// /dev/fd/<n>, /dev/stdin over a range descriptor, the image's own name) opens, creates or cuts
// it.
#undef _FORTIFY_SOURCE
#include "UndoFormat.h"

#include <aio.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace velnar;

namespace {

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The C library's own functions, looked up on first use: a call may come before this library's
// constructor has run.
#define REAL(name) \
    static auto real_##name = next<decltype(&::name)>(#name); \
    (void)real_##name

struct Range {
    bool active = false;
    char name[4096] = {};
    int inheritedFd = -1; // the engine's, never read or written here
    int imageFd = -1;
    int undoFd = -1;
    dev_t imageDevice = 0;
    ino_t imageInode = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t undoEnd = 0;
    uint8_t *saved = nullptr; // one bit per granule already in the log, or free
    uint8_t *logged = nullptr; // one bit per granule whose old bytes the log holds
    bool reported = false;
};

// An open file description of the range: descriptors made by dup share its position and flags.
struct Description {
    int refs = 0;
    int access = O_RDONLY;
    int status = 0; // what F_SETFL set: kept here, never on the image's description
    bool durable = false; // O_SYNC or O_DSYNC: each write is synced before it returns
    uint64_t pos = 0;
    bool writable() const { return access != O_RDONLY; }
};

struct Slot {
    int fd = -1;
    int description = -1;
};

constexpr int kDescriptions = 16;
constexpr int kSlots = 64;

Range g_range;
Description g_descriptions[kDescriptions];
Slot g_slots[kSlots];
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

bool sendPending();
void dropPending();

class Guard {
public:
    Guard() { pthread_mutex_lock(&g_lock); }
    ~Guard() { pthread_mutex_unlock(&g_lock); }
};

bool number(const char *text, uint64_t &out)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno || *end)
        return false;
    out = v;
    return true;
}

void markLogged(uint64_t granule)
{
    g_range.saved[granule / 8] |= uint8_t(1u << (granule % 8));
    g_range.logged[granule / 8] |= uint8_t(1u << (granule % 8));
}

// Takes up what an earlier tool left in the log (a tool run before this one under the same log):
// a block's old bytes are kept once, the first time, and this tool's records go on after the
// last whole one, as the log's reader takes them.
void takeUpLog()
{
    REAL(pread);
    const uint64_t length = g_range.length;
    undo::Record head {};
    uint64_t pos = sizeof(undo::Header);
    uint8_t *payload = nullptr;
    uint64_t room = 0;
    while (g_range.undoEnd - pos >= sizeof head) {
        if (real_pread(g_range.undoFd, &head, sizeof head, off_t(pos)) != ssize_t(sizeof head)
            || head.magic != undo::kRecordMagic || head.crc != undo::crc32(&head, offsetof(undo::Record, crc))
            || head.length == 0 || head.at % undo::kGranule != 0 || head.at > length || head.length > length - head.at)
            break;
        const uint64_t bytes = undo::payloadBytes(head);
        if (g_range.undoEnd - pos - sizeof head < bytes)
            break;
        if (bytes > room) {
            std::free(payload);
            payload = static_cast<uint8_t *>(std::malloc(size_t(bytes)));
            room = payload ? bytes : 0;
        }
        if (bytes && (!payload || real_pread(g_range.undoFd, payload, size_t(bytes), off_t(pos + sizeof head)) != ssize_t(bytes)
                      || undo::crc32(payload, size_t(bytes)) != head.dataCrc))
            break;
        if (!(head.flags & undo::kNewSums))
            for (uint64_t g = head.at / undo::kGranule; g < undo::granules(head.at + head.length); ++g)
                markLogged(g);
        pos += sizeof head + bytes;
    }
    std::free(payload);
    g_range.undoEnd = pos;
}

void setUp()
{
    REAL(fcntl);
    REAL(fstat);
    const char *name = std::getenv("VELNAR_RANGE_NAME");
    uint64_t fd = 0, offset = 0, length = 0, undo = 0;
    if (!name || name[0] != '/' || std::strlen(name) >= sizeof g_range.name || !number(std::getenv("VELNAR_RANGE_FD"), fd)
        || !number(std::getenv("VELNAR_RANGE_OFFSET"), offset) || !number(std::getenv("VELNAR_RANGE_LENGTH"), length)
        || length == 0 || fd > 1 << 20 || real_fcntl(int(fd), F_GETFD) < 0)
        return;
    struct stat image {};
    if (real_fstat(int(fd), &image) != 0)
        return;
    std::strcpy(g_range.name, name);
    g_range.inheritedFd = int(fd);
    g_range.imageDevice = image.st_dev;
    g_range.imageInode = image.st_ino;
    // The tool reads and writes through a description of its own: the engine's carries the
    // engine's read-ahead advice (a probe asks for none), which would make the tool's long
    // sequential reads as slow as random ones. The inherited one stays open for the lock.
    REAL(open);
    char own[64];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", int(fd));
    const bool writable = std::getenv("VELNAR_RANGE_UNDO_FD") != nullptr;
    const int reopened = real_open(own, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    g_range.imageFd = reopened >= 0 ? reopened : int(fd);
    g_range.offset = offset;
    g_range.length = length;
    struct stat st {};
    if (number(std::getenv("VELNAR_RANGE_UNDO_FD"), undo) && undo <= 1 << 20 && real_fcntl(int(undo), F_GETFD) >= 0
        && real_fstat(int(undo), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= sizeof(undo::Header)) {
        REAL(mmap);
        const uint64_t granules = (length + undo::kGranule - 1) / undo::kGranule;
        const size_t bytes = size_t((granules + 7) / 8);
        // A block that holds nothing to keep counts as kept already. The map is the engine's;
        // this process's marks stay its own (a private mapping).
        uint64_t free = 0;
        struct stat freeSt {};
        void *bits = MAP_FAILED;
        if (number(std::getenv("VELNAR_RANGE_FREE_FD"), free) && free <= 1 << 20 && real_fstat(int(free), &freeSt) == 0
            && uint64_t(freeSt.st_size) >= bytes)
            bits = real_mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, int(free), 0);
        if (bits == MAP_FAILED)
            bits = real_mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        void *logged = real_mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (bits == MAP_FAILED || logged == MAP_FAILED)
            return; // neither writable nor read-only: the tool finds no such file
        g_range.saved = static_cast<uint8_t *>(bits);
        g_range.logged = static_cast<uint8_t *>(logged);
        g_range.undoFd = int(undo);
        g_range.undoEnd = uint64_t(st.st_size);
        takeUpLog();
        pthread_atfork(nullptr, nullptr, [] { dropPending(); });
    }
    g_range.active = true;
}

__attribute__((constructor)) void start()
{
    pthread_once(&g_once, setUp);
}

// The tool's writes still waiting go to the image when it exits; a child it forked without a new
// program leaves them to the tool.
__attribute__((destructor)) void finish()
{
    Guard guard;
    sendPending();
}

Range &range()
{
    pthread_once(&g_once, setUp);
    return g_range;
}

bool isName(const char *path)
{
    const Range &r = range();
    return r.active && path && std::strcmp(path, r.name) == 0;
}

// The description of fd, or -1 when fd is not one of the range's. Called with the lock held.
int descriptionOf(int fd)
{
    for (const Slot &s : g_slots)
        if (s.fd == fd && fd >= 0)
            return s.description;
    return -1;
}

int fail(int error)
{
    errno = error;
    return -1;
}

// The image's descriptors: to the tool, numbers that are not open.
bool hidden(int fd)
{
    const Range &r = range();
    return r.active && fd >= 0 && (fd == r.inheritedFd || fd == r.imageFd);
}

bool isImage(const struct stat &st)
{
    return st.st_dev == g_range.imageDevice && st.st_ino == g_range.imageInode;
}

// Whether path, its links followed, is the image: through /proc/self/fd and /dev/fd every open
// descriptor has a name, the range's and the hidden ones too.
bool leadsToImage(int dir, const char *path)
{
    REAL(fstatat);
    struct stat st {};
    return range().active && path && real_fstatat(dir, path, &st, 0) == 0 && isImage(st);
}

// A descriptor that turns out to be the image after all (its path changed since it was looked
// at) is closed before the tool sees it.
int unlessImage(int fd)
{
    REAL(fstat);
    REAL(close);
    struct stat st {};
    if (fd < 0 || !range().active || real_fstat(fd, &st) != 0 || !isImage(st))
        return fd;
    real_close(fd);
    return fail(EACCES);
}

int lookUp(int fd)
{
    if (!range().active || fd < 0)
        return -1;
    Guard guard;
    return descriptionOf(fd);
}

bool addSlot(int fd, int description)
{
    for (Slot &s : g_slots) {
        if (s.fd < 0) {
            s.fd = fd;
            s.description = description;
            ++g_descriptions[description].refs;
            return true;
        }
    }
    return false;
}

// Called with the lock held. Writes still waiting go to the image before a descriptor of the
// range goes: the tool may close it and expect them there.
void dropSlots(unsigned first, unsigned last)
{
    for (Slot &s : g_slots) {
        if (s.fd >= 0 && unsigned(s.fd) >= first && unsigned(s.fd) <= last) {
            sendPending();
            --g_descriptions[s.description].refs;
            s.fd = -1;
            s.description = -1;
        }
    }
}

void dropSlot(int fd)
{
    if (fd >= 0)
        dropSlots(unsigned(fd), unsigned(fd));
}

void report(int error)
{
    REAL(write);
    if (g_range.reported)
        return;
    g_range.reported = true;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "velnar-range: write failed: %d\n", error);
    if (n > 0)
        (void)!real_write(2, line, size_t(n));
}

int openRange(int flags)
{
    REAL(fcntl);
    const int access = flags & O_ACCMODE;
    const bool writable = access != O_RDONLY;
    if (writable && range().undoFd < 0)
        return fail(EROFS);
    // A range has a fixed size: it can be neither cut nor appended to.
    if (((flags & O_TRUNC) && writable) || (flags & O_APPEND))
        return fail(EPERM);
    Guard guard;
    int description = -1;
    for (int i = 0; i < kDescriptions && description < 0; ++i)
        if (g_descriptions[i].refs == 0)
            description = i;
    if (description < 0)
        return fail(EMFILE);
    // Never inherited by a program the tool starts: there it would be the image itself, at the
    // image's offsets, outside this library's care.
    const int fd = real_fcntl(g_range.imageFd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return -1;
    g_descriptions[description] = Description();
    g_descriptions[description].access = access;
    g_descriptions[description].durable = (flags & O_DSYNC) != 0; // O_SYNC includes it
    if (!addSlot(fd, description)) {
        REAL(close);
        real_close(fd);
        return fail(EMFILE);
    }
    return fd;
}

// Repeats a positioned transfer until all count bytes are done; one that moves nothing fails
// with none (the end of the file for a read, no room for a write).
template <typename Byte, typename Transfer>
bool whole(Transfer transfer, int fd, uint64_t at, Byte *bytes, uint64_t count, int none)
{
    while (count > 0) {
        const ssize_t n = transfer(fd, bytes, size_t(count), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = none;
            return false;
        }
        bytes += n;
        at += uint64_t(n);
        count -= uint64_t(n);
    }
    return true;
}

bool readWhole(int fd, uint64_t at, uint8_t *out, uint64_t count)
{
    REAL(pread);
    return whole(real_pread, fd, at, out, count, EIO);
}

bool writeWhole(int fd, uint64_t at, const uint8_t *in, uint64_t count)
{
    REAL(pwrite);
    return whole(real_pwrite, fd, at, in, count, ENOSPC);
}

bool isSaved(uint64_t granule)
{
    return g_range.saved[granule / 8] & (1u << (granule % 8));
}

bool isLogged(uint64_t granule)
{
    return g_range.logged[granule / 8] & (1u << (granule % 8));
}

bool allZero(const uint8_t *p, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// Records on their way into the log: appended with one write and made durable with one sync.
struct Batch {
    uint8_t *bytes = nullptr;
    uint64_t used = 0;
    uint64_t capacity = 0;
    // Granules whose old bytes it holds, as runs.
    struct Run {
        uint64_t first, count;
    };
    Run runs[64];
    int runCount = 0;

    ~Batch() { std::free(bytes); }
    bool reserve(uint64_t more)
    {
        if (used + more <= capacity)
            return true;
        const uint64_t want = std::max(capacity * 2, used + more);
        void *grown = std::realloc(bytes, size_t(want));
        if (!grown) {
            errno = ENOMEM;
            return false;
        }
        bytes = static_cast<uint8_t *>(grown);
        capacity = want;
        return true;
    }
};

// At most this many bytes of old blocks go into one batch.
constexpr uint64_t kBatchBytes = uint64_t(8) << 20;

// Adds the old bytes of the granules [first, first+count), none saved yet, to the batch: runs
// of blocks alike in holding only zeros or not make one record each, zeros without their bytes.
bool addRun(Batch &batch, uint64_t first, uint64_t count)
{
    const uint64_t at = first * undo::kGranule;
    const uint64_t bytes = std::min(count * undo::kGranule, g_range.length - at);
    uint8_t *old = static_cast<uint8_t *>(std::malloc(size_t(bytes)));
    if (!old || !batch.reserve(bytes + count * sizeof(undo::Record))) {
        std::free(old);
        errno = ENOMEM;
        return false;
    }
    if (!readWhole(g_range.imageFd, g_range.offset + at, old, bytes)) {
        const int error = errno;
        std::free(old);
        errno = error;
        return false;
    }
    auto zerosAt = [&](uint64_t g) { return allZero(old + g * undo::kGranule, std::min(undo::kGranule, bytes - g * undo::kGranule)); };
    for (uint64_t g = 0; g < count;) {
        const bool zeros = zerosAt(g);
        uint64_t end = g + 1;
        while (end < count && zerosAt(end) == zeros)
            ++end;
        const uint64_t start = g * undo::kGranule;
        const uint64_t length = std::min(end * undo::kGranule, bytes) - start;
        undo::Record head {};
        head.magic = undo::kRecordMagic;
        head.flags = zeros ? undo::kZeros : 0;
        head.at = at + start;
        head.length = length;
        head.dataCrc = zeros ? 0 : undo::crc32(old + start, size_t(length));
        head.crc = undo::crc32(&head, offsetof(undo::Record, crc));
        std::memcpy(batch.bytes + batch.used, &head, sizeof head);
        batch.used += sizeof head;
        if (!zeros) {
            std::memcpy(batch.bytes + batch.used, old + start, size_t(length));
            batch.used += length;
        }
        g = end;
    }
    std::free(old);
    batch.runs[batch.runCount++] = {first, count};
    return true;
}

// Appends bytes to the log and makes them durable.
bool append(const uint8_t *bytes, uint64_t count)
{
    REAL(fdatasync);
    bool ok = writeWhole(g_range.undoFd, g_range.undoEnd, bytes, count);
    while (ok && real_fdatasync(g_range.undoFd) != 0)
        ok = errno == EINTR;
    if (ok)
        g_range.undoEnd += count;
    return ok;
}

// Appends the batch to the log and makes it durable; only then do its blocks count as saved.
bool commit(Batch &batch)
{
    if (batch.runCount == 0)
        return true;
    if (!append(batch.bytes, batch.used))
        return false;
    for (int r = 0; r < batch.runCount; ++r) {
        for (uint64_t g = batch.runs[r].first; g < batch.runs[r].first + batch.runs[r].count; ++g)
            markLogged(g);
    }
    batch.used = 0;
    batch.runCount = 0;
    return true;
}

// Makes sure the log holds the old bytes of [at, at+count) of the range. The used blocks around
// them, up to the edges of the window they lie in, are saved with them: tools write a region in
// many small writes (a journal file reset, records of one table), and one sync for its window
// costs far less than one for each. The log grows by at most a window for each region written.
bool saveOld(uint64_t at, uint64_t count)
{
    if (count == 0)
        return true;
    constexpr uint64_t kWindow = (uint64_t(1) << 20) / undo::kGranule;
    Guard guard;
    const uint64_t granules = (g_range.length + undo::kGranule - 1) / undo::kGranule;
    const uint64_t needFirst = at / undo::kGranule, needLast = (at + count - 1) / undo::kGranule;
    bool needed = false;
    for (uint64_t g = needFirst; g <= needLast && !needed; ++g)
        needed = !isSaved(g);
    if (!needed)
        return true;
    const uint64_t last = std::min(granules - 1, needLast / kWindow * kWindow + kWindow - 1);
    Batch batch;
    for (uint64_t g = needFirst / kWindow * kWindow; g <= last;) {
        if (isSaved(g)) {
            ++g;
            continue;
        }
        uint64_t end = g + 1;
        while (end <= last && (end - g) * undo::kGranule < kBatchBytes && !isSaved(end))
            ++end;
        if (!addRun(batch, g, end - g))
            return false;
        g = end;
        if (batch.used >= kBatchBytes || batch.runCount == int(sizeof batch.runs / sizeof batch.runs[0]))
            if (!commit(batch))
                return false;
    }
    return commit(batch);
}

// A write over [pos, pos+n) of the range: bytes, or zeros when null (a hole punched).
struct Pending {
    uint64_t pos, n;
    const uint8_t *bytes;
};

// Adds to batch, for each granule the writes touch whose old bytes the log holds, its checksum
// as the write leaves it after those before it. Each granule is read from the image once, unless
// a write fills it; a single write (a hole punched may span the range) keeps no copies. Called
// with the lock held.
bool sumWrites(const Pending *writes, int count, Batch &batch)
{
    struct Copy {
        uint64_t granule;
        uint8_t bytes[undo::kGranule];
    };
    Copy *copies = nullptr;
    size_t copyCount = 0, copyRoom = 0;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const Pending &w = writes[i];
        const uint64_t first = w.pos / undo::kGranule, last = (w.pos + w.n - 1) / undo::kGranule;
        for (uint64_t g = first; ok && w.n && g <= last; ++g) {
            if (!isLogged(g))
                continue;
            const uint64_t from = g * undo::kGranule, to = std::min(from + undo::kGranule, g_range.length);
            size_t c = 0;
            while (count > 1 && c < copyCount && copies[c].granule != g)
                ++c;
            if (c == copyCount) {
                if (c == copyRoom) {
                    copyRoom = copyRoom ? copyRoom * 2 : 64;
                    Copy *grown = static_cast<Copy *>(std::realloc(copies, copyRoom * sizeof(Copy)));
                    if (!grown) {
                        errno = ENOMEM;
                        ok = false;
                        break;
                    }
                    copies = grown;
                }
                copies[c].granule = g;
                const bool filled = w.pos <= from && w.pos + w.n >= to;
                if (!filled && !readWhole(g_range.imageFd, g_range.offset + from, copies[c].bytes, to - from)) {
                    ok = false;
                    break;
                }
                copyCount += count > 1;
            }
            const uint64_t a = std::max(w.pos, from), b = std::min(w.pos + w.n, to);
            if (w.bytes)
                std::memcpy(copies[c].bytes + (a - from), w.bytes + (a - w.pos), size_t(b - a));
            else
                std::memset(copies[c].bytes + (a - from), 0, size_t(b - a));
            const uint32_t crc = undo::crc32(copies[c].bytes, size_t(to - from));
            undo::Record head {};
            head.magic = undo::kRecordMagic;
            head.flags = undo::kNewSums;
            head.at = from;
            head.length = to - from;
            head.dataCrc = undo::crc32(&crc, 4);
            head.crc = undo::crc32(&head, offsetof(undo::Record, crc));
            if (!batch.reserve(sizeof head + 4)) {
                ok = false;
                break;
            }
            std::memcpy(batch.bytes + batch.used, &head, sizeof head);
            std::memcpy(batch.bytes + batch.used + sizeof head, &crc, 4);
            batch.used += sizeof head + 4;
        }
    }
    std::free(copies);
    return ok;
}

// Makes the log hold, durably, the sums of what the writes leave (sumWrites), before any of them
// begins: the repair then knows every state a logged granule may be found in. Called with the
// lock held, the writes after it made under the same hold.
bool noteWrites(const Pending *writes, int count)
{
    Batch batch;
    return sumWrites(writes, count, batch) && (batch.used == 0 || append(batch.bytes, batch.used));
}

// Logs the logged granules [pos, pos+n) touches as the image holds them now: a write that failed
// or stopped part-way left them part new. Called with the lock held.
bool noteAsItIs(uint64_t pos, uint64_t n)
{
    static uint8_t block[undo::kGranule];
    for (uint64_t g = pos / undo::kGranule; n && g <= (pos + n - 1) / undo::kGranule && g * undo::kGranule < g_range.length; ++g) {
        const uint64_t from = g * undo::kGranule, to = std::min(from + undo::kGranule, g_range.length);
        const Pending now{from, to - from, block};
        if (isLogged(g) && !(readWhole(g_range.imageFd, g_range.offset + from, block, to - from) && noteWrites(&now, 1)))
            return false;
    }
    return true;
}

// Writes over blocks the log holds old bytes of wait here, in order, so that one sync of the log
// covers the sums of many: a tool rewrites its metadata a few KiB at a time, and a sync for each
// write cost more than the whole resize. They reach the image once the log holds their sums:
// when too many wait, before a write they overlap goes straight to the image, before a sync, a
// descriptor of the range closing and the tool's exit. Reads see them meanwhile. A write that
// then fails fails the tool's next call on the range (a killed tool never needed them).
constexpr int kMostPending = 256;
constexpr uint64_t kMostPendingBytes = uint64_t(4) << 20;
Pending g_pending[kMostPending]; // bytes: copies of the tool's, owned here
int g_pendingCount = 0;
uint64_t g_pendingBytes = 0;
int g_sendError = 0; // errno of a waiting write that failed, for the tool's next call

bool overlapsPending(uint64_t pos, uint64_t n)
{
    for (int i = 0; i < g_pendingCount; ++i)
        if (pos < g_pending[i].pos + g_pending[i].n && g_pending[i].pos < pos + n)
            return true;
    return false;
}

void dropPending()
{
    for (int i = 0; i < g_pendingCount; ++i)
        std::free(const_cast<uint8_t *>(g_pending[i].bytes));
    g_pendingCount = 0;
    g_pendingBytes = 0;
}

// The sums of every waiting write, one sync, then the writes. Called with the lock held; false
// (errno set, the failure reported) when one could not be made.
bool sendPending()
{
    if (g_pendingCount == 0)
        return g_sendError == 0;
    bool ok = noteWrites(g_pending, g_pendingCount);
    int cut = -1;
    for (int i = 0; ok && i < g_pendingCount; ++i)
        if (!(ok = writeWhole(g_range.imageFd, g_range.offset + g_pending[i].pos, g_pending[i].bytes, g_pending[i].n)))
            cut = i;
    if (!ok) {
        g_sendError = errno ? errno : EIO;
        report(g_sendError);
        if (cut >= 0)
            noteAsItIs(g_pending[cut].pos, g_pending[cut].n);
    }
    dropPending();
    errno = g_sendError;
    return ok;
}

// Makes a write over logged blocks wait (see Pending); false with errno set when it cannot.
// Called with the lock held.
bool addPending(uint64_t pos, uint64_t n, const void *bytes)
{
    if (g_pendingCount == kMostPending || g_pendingBytes + n > kMostPendingBytes)
        if (!sendPending())
            return false;
    uint8_t *copy = static_cast<uint8_t *>(std::malloc(size_t(n)));
    if (!copy) {
        errno = ENOMEM;
        return false;
    }
    std::memcpy(copy, bytes, size_t(n));
    g_pending[g_pendingCount++] = {pos, n, copy};
    g_pendingBytes += n;
    return true;
}

// A sync of the range: the waiting writes go to the image first.
int sendThenSync(int (*sync)(int))
{
    {
        Guard guard;
        if (!sendPending())
            return -1;
    }
    return sync(g_range.imageFd);
}

ssize_t readRange(void *buffer, size_t count, uint64_t pos)
{
    REAL(pread);
    const Range &r = g_range;
    if (pos >= r.length || count == 0)
        return 0;
    const uint64_t n = std::min<uint64_t>(count, r.length - pos);
    Guard guard;
    const ssize_t done = real_pread(r.imageFd, buffer, size_t(n), off_t(r.offset + pos));
    if (done <= 0)
        return done;
    // What the waiting writes put there, in their order.
    auto *out = static_cast<uint8_t *>(buffer);
    for (int i = 0; i < g_pendingCount; ++i) {
        const Pending &w = g_pending[i];
        const uint64_t a = std::max(w.pos, pos), b = std::min(w.pos + w.n, pos + uint64_t(done));
        if (a < b)
            std::memcpy(out + (a - pos), w.bytes + (a - w.pos), size_t(b - a));
    }
    return done;
}

// A write the tool asked to be durable is synced before it returns.
ssize_t madeDurable(ssize_t done)
{
    REAL(fdatasync);
    if (done <= 0)
        return done;
    while (real_fdatasync(g_range.imageFd) != 0) {
        if (errno != EINTR) {
            report(errno);
            return -1;
        }
    }
    return done;
}

ssize_t writeRange(int description, const void *buffer, size_t count, uint64_t pos)
{
    REAL(pwrite);
    const Range &r = g_range;
    if (!g_descriptions[description].writable())
        return fail(EBADF);
    if (count == 0)
        return 0;
    if (pos >= r.length)
        return fail(ENOSPC); // the end of the range, as at the end of a device
    const uint64_t n = std::min<uint64_t>(count, r.length - pos);
    if (!saveOld(pos, n)) {
        report(errno);
        return -1;
    }
    ssize_t done = -1;
    {
        Guard guard;
        if (g_sendError)
            return fail(g_sendError);
        bool logged = false;
        for (uint64_t g = pos / undo::kGranule; g <= (pos + n - 1) / undo::kGranule && !logged; ++g)
            logged = isLogged(g);
        const bool durable = g_descriptions[description].durable;
        if (logged && n <= kMostPendingBytes) {
            if (!addPending(pos, n, buffer) || (durable && !sendPending())) {
                report(errno);
                return -1;
            }
            return durable ? madeDurable(ssize_t(n)) : ssize_t(n);
        }
        // Straight to the image, after the waiting writes it overlaps (all of them, when its own
        // sums are taken: they read the granules as the image holds them).
        if ((logged || overlapsPending(pos, n)) && !sendPending())
            return -1;
        const Pending w{pos, n, static_cast<const uint8_t *>(buffer)};
        if (logged && !noteWrites(&w, 1)) {
            report(errno);
            return -1;
        }
        done = real_pwrite(r.imageFd, buffer, size_t(n), off_t(r.offset + pos));
        const int error = errno;
        // A write cut short (a full host, a signal) leaves the granule it stopped in part new.
        if (logged && done >= 0 && uint64_t(done) < n && !noteAsItIs(pos + uint64_t(done), 1))
            report(errno);
        errno = error;
    }
    if (done < 0 && errno != EINTR)
        report(errno);
    return g_descriptions[description].durable ? madeDurable(done) : done;
}

// Moves the description's position by a transfer's result.
ssize_t advance(int description, ssize_t result)
{
    if (result > 0) {
        Guard guard;
        g_descriptions[description].pos += uint64_t(result);
    }
    return result;
}

uint64_t position(int description)
{
    Guard guard;
    return g_descriptions[description].pos;
}

int statRange(struct stat *st)
{
    REAL(fstat);
    if (real_fstat(g_range.imageFd, st) != 0)
        return -1;
    st->st_size = off_t(g_range.length);
    st->st_blocks = blkcnt_t(g_range.length / 512);
    return 0;
}

// One transfer for each buffer in turn, from pos on, up to the first that falls short or fails;
// a failure after some bytes counts as a short transfer.
template <typename Transfer>
ssize_t eachBuffer(const struct iovec *iov, int count, uint64_t pos, Transfer transfer)
{
    ssize_t total = 0;
    for (int i = 0; i < count; ++i) {
        const ssize_t n = transfer(iov[i].iov_base, iov[i].iov_len, pos + uint64_t(total));
        if (n < 0)
            return total ? total : n;
        total += n;
        if (size_t(n) < iov[i].iov_len)
            break;
    }
    return total;
}

ssize_t vectorRead(const struct iovec *iov, int count, uint64_t pos)
{
    return eachBuffer(iov, count, pos, readRange);
}

ssize_t vectorWrite(int description, const struct iovec *iov, int count, uint64_t pos)
{
    return eachBuffer(iov, count, pos, [description](const void *buffer, size_t n, uint64_t at) {
        return writeRange(description, buffer, n, at);
    });
}

// Makes made, a copy of fd, one of the range's descriptors when fd is. A copy that cannot be
// kept track of is closed: it would be the image itself, at the image's offsets.
int dupTo(int fd, int made)
{
    REAL(fcntl);
    REAL(close);
    if (made < 0 || !range().active)
        return made;
    Guard guard;
    dropSlot(made);
    const int d = descriptionOf(fd);
    if (d >= 0) {
        if (!addSlot(made, d)) {
            real_close(made);
            return fail(EMFILE);
        }
        real_fcntl(made, F_SETFD, FD_CLOEXEC);
    }
    return made;
}

// F_GETFL and F_SETFL of a range descriptor, answered from its description here.
int statusFlags(int description, int cmd, long arg)
{
    Guard guard;
    Description &d = g_descriptions[description];
    if (cmd == F_GETFL)
        return d.access | d.status | (d.durable ? O_DSYNC : 0) | O_LARGEFILE;
    if (arg & O_APPEND)
        return fail(EPERM);
    d.status = int(arg) & (O_NONBLOCK | O_ASYNC | O_NOATIME | O_DIRECT);
    return 0;
}

// pwritev2's flags: append is refused as append mode is, a durable write is made so, and a flag
// this library does not know is refused as the kernel refuses one it does not know.
ssize_t vectorWriteWith(int description, const struct iovec *iov, int count, off_t at, int flags)
{
    if (flags & ~(RWF_HIPRI | RWF_DSYNC | RWF_SYNC | RWF_NOWAIT | RWF_NOAPPEND))
        return fail(EOPNOTSUPP);
    const ssize_t done = at == -1 ? advance(description, vectorWrite(description, iov, count, position(description)))
                         : at < 0 ? fail(EINVAL)
                                  : vectorWrite(description, iov, count, uint64_t(at));
    return flags & (RWF_DSYNC | RWF_SYNC) ? madeDurable(done) : done;
}

ssize_t vectorReadAt(int description, const struct iovec *iov, int count, off_t at)
{
    return at == -1 ? advance(description, vectorRead(iov, count, position(description)))
           : at < 0 ? fail(EINVAL)
                    : vectorRead(iov, count, uint64_t(at));
}

bool anyOfRange(struct aiocb *const list[], int count)
{
    for (int i = 0; i < count; ++i)
        if (list[i] && list[i]->aio_lio_opcode != LIO_NOP && (lookUp(list[i]->aio_fildes) >= 0 || hidden(list[i]->aio_fildes)))
            return true;
    return false;
}

// Opens path through the C library unless it leads to the image.
template <typename Open>
int openOther(int dir, const char *path, Open open)
{
    return leadsToImage(dir, path) ? fail(EACCES) : unlessImage(open());
}

// Closes [first, last] but the hidden descriptors, which stay open.
int closeAround(unsigned first, unsigned last, int flags)
{
    REAL(close_range);
    const int keep[] = {std::min(g_range.inheritedFd, g_range.imageFd), std::max(g_range.inheritedFd, g_range.imageFd)};
    unsigned from = first;
    for (int fd : keep) {
        if (!hidden(fd) || unsigned(fd) < from || unsigned(fd) > last)
            continue;
        if (unsigned(fd) > from && real_close_range(from, unsigned(fd) - 1, flags) != 0)
            return -1;
        from = unsigned(fd) + 1;
    }
    // A range that is empty from the start gets the kernel's answer.
    return from <= last || from == first ? real_close_range(from, last, flags) : 0;
}

// A stream over path, unless it leads to the image. Without a path, a stream is opened again
// through its descriptor's name in /proc/self/fd.
template <typename Open>
FILE *openStream(const char *path, FILE *stream, Open open)
{
    REAL(fclose);
    REAL(fstat);
    const int fd = !path && stream ? fileno(stream) : -1;
    if (leadsToImage(AT_FDCWD, path) || lookUp(fd) >= 0 || hidden(fd)) {
        errno = EACCES;
        return nullptr;
    }
    FILE *opened = open();
    struct stat st {};
    if (opened && range().active && real_fstat(fileno(opened), &st) == 0 && isImage(st)) {
        real_fclose(opened);
        errno = EACCES;
        return nullptr;
    }
    return opened;
}

mode_t modeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
}

} // namespace

extern "C" {

void __chk_fail() __attribute__((noreturn));

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    REAL(open);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    return isName(path) ? openRange(flags) : openOther(AT_FDCWD, path, [&] { return real_open(path, flags, mode); });
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    REAL(open64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    return isName(path) ? openRange(flags) : openOther(AT_FDCWD, path, [&] { return real_open64(path, flags, mode); });
}

__attribute__((visibility("default"))) int __open_2(const char *path, int flags)
{
    static auto real = next<int (*)(const char *, int)>("__open_2");
    return isName(path) ? openRange(flags) : openOther(AT_FDCWD, path, [&] { return real(path, flags); });
}

__attribute__((visibility("default"))) int __open64_2(const char *path, int flags)
{
    static auto real = next<int (*)(const char *, int)>("__open64_2");
    return isName(path) ? openRange(flags) : openOther(AT_FDCWD, path, [&] { return real(path, flags); });
}

__attribute__((visibility("default"))) int openat(int dir, const char *path, int flags, ...)
{
    REAL(openat);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    return isName(path) ? openRange(flags) : openOther(dir, path, [&] { return real_openat(dir, path, flags, mode); });
}

__attribute__((visibility("default"))) int openat64(int dir, const char *path, int flags, ...)
{
    REAL(openat64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    return isName(path) ? openRange(flags) : openOther(dir, path, [&] { return real_openat64(dir, path, flags, mode); });
}

__attribute__((visibility("default"))) int close(int fd)
{
    REAL(close);
    if (hidden(fd))
        return fail(EBADF);
    if (range().active) {
        Guard guard;
        dropSlot(fd);
    }
    return real_close(fd);
}

__attribute__((visibility("default"))) int close_range(unsigned first, unsigned last, int flags)
{
    const int result = closeAround(first, last, flags);
    if (result == 0 && !(flags & CLOSE_RANGE_CLOEXEC) && range().active) {
        Guard guard;
        dropSlots(first, last);
    }
    return result;
}

__attribute__((visibility("default"))) void closefrom(int first)
{
    REAL(closefrom);
    if (!range().active || first < 0)
        return real_closefrom(first);
    {
        Guard guard;
        dropSlots(unsigned(first), ~0u);
    }
    // Up to the last hidden descriptor around them, past it in one go.
    const int past = std::max(g_range.inheritedFd, g_range.imageFd) + 1;
    if (first < past)
        closeAround(unsigned(first), unsigned(past - 1), 0);
    real_closefrom(std::max(first, past));
}

__attribute__((visibility("default"))) int dup(int fd)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(dup);
    return dupTo(fd, real_dup(fd));
}


__attribute__((visibility("default"))) int dup2(int fd, int to)
{
    REAL(dup2);
    if (hidden(fd))
        return fail(EBADF);
    if (hidden(to))
        return fail(EBUSY); // the number is taken, as while another thread opens a file
    return fd == to ? real_dup2(fd, to) : dupTo(fd, real_dup2(fd, to));
}

__attribute__((visibility("default"))) int dup3(int fd, int to, int flags)
{
    REAL(dup3);
    if (hidden(fd))
        return fail(EBADF);
    if (hidden(to))
        return fail(EBUSY);
    return dupTo(fd, real_dup3(fd, to, flags));
}

__attribute__((visibility("default"))) int fcntl(int fd, int cmd, ...)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fcntl);
    va_list ap;
    va_start(ap, cmd);
    const long arg = va_arg(ap, long);
    va_end(ap);
    const int d = lookUp(fd);
    if (d >= 0 && (cmd == F_GETFL || cmd == F_SETFL))
        return statusFlags(d, cmd, arg);
    const int result = real_fcntl(fd, cmd, cmd == F_SETFD && d >= 0 ? long(FD_CLOEXEC) : arg);
    if ((cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC) && result >= 0)
        return dupTo(fd, result);
    return result;
}

__attribute__((visibility("default"))) int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    const long arg = va_arg(ap, long);
    va_end(ap);
    return fcntl(fd, cmd, arg);
}

__attribute__((visibility("default"))) ssize_t read(int fd, void *buffer, size_t count)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(read);
    const int d = lookUp(fd);
    if (d < 0)
        return real_read(fd, buffer, count);
    return advance(d, readRange(buffer, count, position(d)));
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void *buffer, size_t count)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(write);
    const int d = lookUp(fd);
    if (d < 0)
        return real_write(fd, buffer, count);
    return advance(d, writeRange(d, buffer, count, position(d)));
}

__attribute__((visibility("default"))) ssize_t pread(int fd, void *buffer, size_t count, off_t at)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(pread);
    if (lookUp(fd) < 0)
        return real_pread(fd, buffer, count, at);
    return at < 0 ? fail(EINVAL) : readRange(buffer, count, uint64_t(at));
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void *buffer, size_t count, off64_t at)
{
    return pread(fd, buffer, count, at);
}

// A tool built with _FORTIFY_SOURCE reads through these, and the C library's own go on with its
// internal read and pread, past this library.
__attribute__((visibility("default"))) ssize_t __read_chk(int fd, void *buffer, size_t count, size_t room)
{
    if (count > room)
        __chk_fail();
    return read(fd, buffer, count);
}

__attribute__((visibility("default"))) ssize_t __pread_chk(int fd, void *buffer, size_t count, off_t at, size_t room)
{
    if (count > room)
        __chk_fail();
    return pread(fd, buffer, count, at);
}

__attribute__((visibility("default"))) ssize_t __pread64_chk(int fd, void *buffer, size_t count, off64_t at, size_t room)
{
    if (count > room)
        __chk_fail();
    return pread(fd, buffer, count, at);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void *buffer, size_t count, off_t at)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(pwrite);
    const int d = lookUp(fd);
    if (d < 0)
        return real_pwrite(fd, buffer, count, at);
    return at < 0 ? fail(EINVAL) : writeRange(d, buffer, count, uint64_t(at));
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t at)
{
    return pwrite(fd, buffer, count, at);
}

__attribute__((visibility("default"))) ssize_t readv(int fd, const struct iovec *iov, int count)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(readv);
    const int d = lookUp(fd);
    if (d < 0)
        return real_readv(fd, iov, count);
    return advance(d, vectorRead(iov, count, position(d)));
}

__attribute__((visibility("default"))) ssize_t writev(int fd, const struct iovec *iov, int count)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(writev);
    const int d = lookUp(fd);
    if (d < 0)
        return real_writev(fd, iov, count);
    return advance(d, vectorWrite(d, iov, count, position(d)));
}

__attribute__((visibility("default"))) ssize_t preadv(int fd, const struct iovec *iov, int count, off_t at)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(preadv);
    if (lookUp(fd) < 0)
        return real_preadv(fd, iov, count, at);
    return at < 0 ? fail(EINVAL) : vectorRead(iov, count, uint64_t(at));
}

__attribute__((visibility("default"))) ssize_t preadv64(int fd, const struct iovec *iov, int count, off64_t at)
{
    return preadv(fd, iov, count, at);
}

__attribute__((visibility("default"))) ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t at)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(pwritev);
    const int d = lookUp(fd);
    if (d < 0)
        return real_pwritev(fd, iov, count, at);
    return at < 0 ? fail(EINVAL) : vectorWrite(d, iov, count, uint64_t(at));
}

__attribute__((visibility("default"))) ssize_t pwritev64(int fd, const struct iovec *iov, int count, off64_t at)
{
    return pwritev(fd, iov, count, at);
}

__attribute__((visibility("default"))) ssize_t preadv2(int fd, const struct iovec *iov, int count, off_t at, int flags)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(preadv2);
    const int d = lookUp(fd);
    return d < 0 ? real_preadv2(fd, iov, count, at, flags) : vectorReadAt(d, iov, count, at);
}

__attribute__((visibility("default"))) ssize_t preadv64v2(int fd, const struct iovec *iov, int count, off64_t at, int flags)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(preadv64v2);
    const int d = lookUp(fd);
    return d < 0 ? real_preadv64v2(fd, iov, count, at, flags) : vectorReadAt(d, iov, count, at);
}

__attribute__((visibility("default"))) ssize_t pwritev2(int fd, const struct iovec *iov, int count, off_t at, int flags)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(pwritev2);
    const int d = lookUp(fd);
    return d < 0 ? real_pwritev2(fd, iov, count, at, flags) : vectorWriteWith(d, iov, count, at, flags);
}

__attribute__((visibility("default"))) ssize_t pwritev64v2(int fd, const struct iovec *iov, int count, off64_t at, int flags)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(pwritev64v2);
    const int d = lookUp(fd);
    return d < 0 ? real_pwritev64v2(fd, iov, count, at, flags) : vectorWriteWith(d, iov, count, at, flags);
}

__attribute__((visibility("default"))) off_t lseek(int fd, off_t offset, int whence)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(lseek);
    const int d = lookUp(fd);
    if (d < 0)
        return real_lseek(fd, offset, whence);
    Guard guard;
    const int64_t length = int64_t(g_range.length);
    int64_t to;
    switch (whence) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = int64_t(g_descriptions[d].pos) + offset; break;
    case SEEK_END: to = length + offset; break;
    case SEEK_DATA: // all data: the range reads as one run without holes
        if (offset >= length)
            return fail(ENXIO);
        to = offset;
        break;
    case SEEK_HOLE:
        if (offset >= length)
            return fail(ENXIO);
        to = length;
        break;
    default:
        return fail(EINVAL);
    }
    if (to < 0)
        return fail(EINVAL);
    g_descriptions[d].pos = uint64_t(to);
    return to;
}

__attribute__((visibility("default"))) off64_t lseek64(int fd, off64_t offset, int whence)
{
    return lseek(fd, offset, whence);
}

__attribute__((visibility("default"))) int fstat(int fd, struct stat *st)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fstat);
    return lookUp(fd) < 0 ? real_fstat(fd, st) : statRange(st);
}

__attribute__((visibility("default"))) int fstat64(int fd, struct stat64 *st)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fstat64);
    return lookUp(fd) < 0 ? real_fstat64(fd, st) : statRange(reinterpret_cast<struct stat *>(st));
}

__attribute__((visibility("default"))) int stat(const char *path, struct stat *st)
{
    REAL(stat);
    return isName(path) ? statRange(st) : real_stat(path, st);
}

__attribute__((visibility("default"))) int stat64(const char *path, struct stat64 *st)
{
    REAL(stat64);
    return isName(path) ? statRange(reinterpret_cast<struct stat *>(st)) : real_stat64(path, st);
}

__attribute__((visibility("default"))) int lstat(const char *path, struct stat *st)
{
    REAL(lstat);
    return isName(path) ? statRange(st) : real_lstat(path, st);
}

__attribute__((visibility("default"))) int lstat64(const char *path, struct stat64 *st)
{
    REAL(lstat64);
    return isName(path) ? statRange(reinterpret_cast<struct stat *>(st)) : real_lstat64(path, st);
}

__attribute__((visibility("default"))) int fstatat(int dir, const char *path, struct stat *st, int flags)
{
    REAL(fstatat);
    return isName(path) ? statRange(st) : real_fstatat(dir, path, st, flags);
}

__attribute__((visibility("default"))) int fstatat64(int dir, const char *path, struct stat64 *st, int flags)
{
    REAL(fstatat64);
    return isName(path) ? statRange(reinterpret_cast<struct stat *>(st)) : real_fstatat64(dir, path, st, flags);
}

__attribute__((visibility("default"))) int access(const char *path, int mode)
{
    REAL(access);
    if (!isName(path))
        return real_access(path, mode);
    return (mode & W_OK) && g_range.undoFd < 0 ? fail(EROFS) : 0;
}

__attribute__((visibility("default"))) char *realpath(const char *path, char *resolved)
{
    REAL(realpath);
    if (!isName(path))
        return real_realpath(path, resolved);
    if (!resolved)
        return strdup(g_range.name);
    std::strcpy(resolved, g_range.name);
    return resolved;
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(ioctl);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    // A regular file answers no device's questions.
    return lookUp(fd) < 0 ? real_ioctl(fd, request, arg) : fail(ENOTTY);
}

__attribute__((visibility("default"))) int fsync(int fd)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fsync);
    return lookUp(fd) < 0 ? real_fsync(fd) : sendThenSync(real_fsync);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fdatasync);
    return lookUp(fd) < 0 ? real_fdatasync(fd) : sendThenSync(real_fdatasync);
}

__attribute__((visibility("default"))) int ftruncate(int fd, off_t length)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(ftruncate);
    if (lookUp(fd) < 0)
        return real_ftruncate(fd, length);
    // The range keeps its size: a resizer cuts its file after a shrink, and the partition's
    // new entry does that here.
    return length >= 0 && uint64_t(length) <= g_range.length ? 0 : fail(EFBIG);
}

__attribute__((visibility("default"))) int ftruncate64(int fd, off64_t length)
{
    return ftruncate(fd, length);
}

__attribute__((visibility("default"))) int fallocate(int fd, int mode, off_t at, off_t length)
{
    if (hidden(fd))
        return fail(EBADF);
    REAL(fallocate);
    const int d = lookUp(fd);
    if (d < 0)
        return real_fallocate(fd, mode, at, length);
    if (at < 0 || length <= 0)
        return fail(EINVAL);
    if (uint64_t(at) >= g_range.length || uint64_t(length) > g_range.length - uint64_t(at))
        return fail(ENOSPC);
    if (mode & (FALLOC_FL_COLLAPSE_RANGE | FALLOC_FL_INSERT_RANGE))
        return fail(EOPNOTSUPP);
    if (mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)) {
        if (!g_descriptions[d].writable())
            return fail(EBADF);
        if (!saveOld(uint64_t(at), uint64_t(length))) {
            report(errno);
            return -1;
        }
    }
    // The sums of the zeros it leaves, then the change, under one hold.
    Guard guard;
    const Pending zeros{uint64_t(at), uint64_t(length), nullptr};
    if ((mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)) && !(sendPending() && noteWrites(&zeros, 1))) {
        report(errno);
        return -1;
    }
    const int result = real_fallocate(g_range.imageFd, mode | FALLOC_FL_KEEP_SIZE, off_t(g_range.offset) + at, length);
    if (result != 0 && errno != EOPNOTSUPP && errno != EINTR)
        report(errno);
    return result;
}

__attribute__((visibility("default"))) int fallocate64(int fd, int mode, off64_t at, off64_t length)
{
    return fallocate(fd, mode, at, length);
}

// The C library's own goes to the kernel directly, at the image's offsets, and may grow the image.
__attribute__((visibility("default"))) int posix_fallocate(int fd, off_t at, off_t length)
{
    if (hidden(fd))
        return EBADF;
    REAL(posix_fallocate);
    if (lookUp(fd) < 0)
        return real_posix_fallocate(fd, at, length);
    // Within the range there is nothing to add: its bytes are there already.
    return fallocate(fd, 0, at, length) == 0 || errno == EOPNOTSUPP ? 0 : errno;
}

__attribute__((visibility("default"))) int posix_fallocate64(int fd, off64_t at, off64_t length)
{
    return posix_fallocate(fd, at, length);
}

__attribute__((visibility("default"))) int posix_fadvise(int fd, off_t at, off_t length, int advice)
{
    if (hidden(fd))
        return EBADF;
    REAL(posix_fadvise);
    return lookUp(fd) < 0 ? real_posix_fadvise(fd, at, length, advice) : 0;
}

__attribute__((visibility("default"))) int posix_fadvise64(int fd, off64_t at, off64_t length, int advice)
{
    return posix_fadvise(fd, at, length, advice);
}

// The C library opens, creates and cuts files by path through its own internal calls, past the
// checks above.
__attribute__((visibility("default"))) int creat(const char *path, mode_t mode)
{
    REAL(creat);
    return openOther(AT_FDCWD, path, [&] { return real_creat(path, mode); });
}

__attribute__((visibility("default"))) int creat64(const char *path, mode_t mode)
{
    REAL(creat64);
    return openOther(AT_FDCWD, path, [&] { return real_creat64(path, mode); });
}

__attribute__((visibility("default"))) int truncate(const char *path, off_t length)
{
    REAL(truncate);
    return leadsToImage(AT_FDCWD, path) ? fail(EACCES) : real_truncate(path, length);
}

__attribute__((visibility("default"))) int truncate64(const char *path, off64_t length)
{
    REAL(truncate64);
    return leadsToImage(AT_FDCWD, path) ? fail(EACCES) : real_truncate64(path, length);
}

__attribute__((visibility("default"))) FILE *fopen(const char *path, const char *mode)
{
    REAL(fopen);
    return openStream(path, nullptr, [&] { return real_fopen(path, mode); });
}

__attribute__((visibility("default"))) FILE *fopen64(const char *path, const char *mode)
{
    REAL(fopen64);
    return openStream(path, nullptr, [&] { return real_fopen64(path, mode); });
}

__attribute__((visibility("default"))) FILE *freopen(const char *path, const char *mode, FILE *stream)
{
    REAL(freopen);
    return openStream(path, stream, [&] { return real_freopen(path, mode, stream); });
}

__attribute__((visibility("default"))) FILE *freopen64(const char *path, const char *mode, FILE *stream)
{
    REAL(freopen64);
    return openStream(path, stream, [&] { return real_freopen64(path, mode, stream); });
}

// The C library's streams read and write through its own internal calls, past this library:
// a stream over the range would reach the image at the image's offsets. The name itself cannot
// be opened as a stream either, since no such file can exist.
__attribute__((visibility("default"))) FILE *fdopen(int fd, const char *mode)
{
    REAL(fdopen);
    if (lookUp(fd) >= 0 || hidden(fd)) {
        errno = hidden(fd) ? EBADF : EINVAL;
        return nullptr;
    }
    return real_fdopen(fd, mode);
}

__attribute__((visibility("default"))) void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t at)
{
    REAL(mmap);
    if (!(flags & MAP_ANONYMOUS) && (lookUp(fd) >= 0 || hidden(fd))) {
        errno = hidden(fd) ? EBADF : ENODEV;
        return MAP_FAILED;
    }
    return real_mmap(address, length, protection, flags, fd, at);
}

__attribute__((visibility("default"))) void *mmap64(void *address, size_t length, int protection, int flags, int fd, off64_t at)
{
    return mmap(address, length, protection, flags, fd, at);
}

// Transfers the kernel makes between two descriptors on its own would read and write the image
// at its own offsets, past the undo log. They are refused as for files that cannot take part in
// them; tools then fall back to reads and writes.
__attribute__((visibility("default"))) ssize_t sendfile(int out, int in, off_t *at, size_t count)
{
    REAL(sendfile);
    return hidden(out) || hidden(in)             ? fail(EBADF)
           : lookUp(out) >= 0 || lookUp(in) >= 0 ? fail(EINVAL)
                                                 : real_sendfile(out, in, at, count);
}

__attribute__((visibility("default"))) ssize_t sendfile64(int out, int in, off64_t *at, size_t count)
{
    REAL(sendfile64);
    return hidden(out) || hidden(in)             ? fail(EBADF)
           : lookUp(out) >= 0 || lookUp(in) >= 0 ? fail(EINVAL)
                                                 : real_sendfile64(out, in, at, count);
}

__attribute__((visibility("default"))) ssize_t copy_file_range(int in, off64_t *inAt, int out, off64_t *outAt, size_t count,
                                                               unsigned flags)
{
    REAL(copy_file_range);
    return hidden(out) || hidden(in)             ? fail(EBADF)
           : lookUp(out) >= 0 || lookUp(in) >= 0 ? fail(EXDEV)
                                                 : real_copy_file_range(in, inAt, out, outAt, count, flags);
}

__attribute__((visibility("default"))) ssize_t splice(int in, loff_t *inAt, int out, loff_t *outAt, size_t count,
                                                      unsigned flags)
{
    REAL(splice);
    return hidden(out) || hidden(in)             ? fail(EBADF)
           : lookUp(out) >= 0 || lookUp(in) >= 0 ? fail(EINVAL)
                                                 : real_splice(in, inAt, out, outAt, count, flags);
}

// The C library's asynchronous I/O runs its reads and writes in threads of its own, through its
// internal calls.
__attribute__((visibility("default"))) int aio_read(struct aiocb *cb)
{
    REAL(aio_read);
    return lookUp(cb->aio_fildes) >= 0 || hidden(cb->aio_fildes) ? fail(EINVAL) : real_aio_read(cb);
}

__attribute__((visibility("default"))) int aio_read64(struct aiocb64 *cb)
{
    REAL(aio_read64);
    return lookUp(cb->aio_fildes) >= 0 || hidden(cb->aio_fildes) ? fail(EINVAL) : real_aio_read64(cb);
}

__attribute__((visibility("default"))) int aio_write(struct aiocb *cb)
{
    REAL(aio_write);
    return lookUp(cb->aio_fildes) >= 0 || hidden(cb->aio_fildes) ? fail(EINVAL) : real_aio_write(cb);
}

__attribute__((visibility("default"))) int aio_write64(struct aiocb64 *cb)
{
    REAL(aio_write64);
    return lookUp(cb->aio_fildes) >= 0 || hidden(cb->aio_fildes) ? fail(EINVAL) : real_aio_write64(cb);
}

__attribute__((visibility("default"))) int lio_listio(int mode, struct aiocb *const list[], int count, struct sigevent *event)
{
    REAL(lio_listio);
    return anyOfRange(list, count) ? fail(EINVAL) : real_lio_listio(mode, list, count, event);
}

__attribute__((visibility("default"))) int lio_listio64(int mode, struct aiocb64 *const list[], int count,
                                                        struct sigevent *event)
{
    REAL(lio_listio64);
    return anyOfRange(reinterpret_cast<struct aiocb *const *>(list), count) ? fail(EINVAL)
                                                                           : real_lio_listio64(mode, list, count, event);
}

// A program the tool starts would get the image itself, at the image's offsets.
__attribute__((visibility("default"))) int posix_spawn_file_actions_adddup2(posix_spawn_file_actions_t *actions, int fd,
                                                                           int to)
{
    REAL(posix_spawn_file_actions_adddup2);
    return lookUp(fd) >= 0 || hidden(fd) ? EBADF : real_posix_spawn_file_actions_adddup2(actions, fd, to);
}

} // extern "C"
