/* Tries one way of writing (or reading) a range's bytes that does not go through a plain read or
 * write: run under the range library by the range library's tests, which judge what reached the
 * image. Built as the resizers are, with large-file offsets and fortified reads, so it calls the
 * C library's entry points that they would.
 *
 * velnar-write-around <way> <range name> <scratch folder>
 * Every write is 4 KiB of 'Z' meant for the range's offset 8 KiB; a way to the whole image writes
 * them at the image's offset 8 KiB, outside the range. Prints what each call answered; exits 2
 * when the way could not even be tried. */
#define _GNU_SOURCE
#include <aio.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kAt = 8192, kBytes = 4096 };

static char pattern[kBytes];
static const char *scratch;

static long said(const char *call, long result)
{
    if (result < 0)
        printf("%s: %s\n", call, strerror(errno));
    else
        printf("%s: %ld\n", call, result);
    return result;
}

/* A file outside the range that holds the pattern at its start. */
static int patternFile(void)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/pattern", scratch);
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || pwrite(fd, pattern, kBytes, 0) != kBytes)
        exit(2);
    return fd;
}

/* The range closed by number, then another file opened: it gets the number the range had, and
 * what is written through that number must reach the file. */
static int reuseNumber(const char *name, int closeByRange)
{
    const int fd = open(name, O_RDWR);
    if (fd < 0)
        exit(2);
    if (closeByRange)
        said("close_range", close_range((unsigned)fd, (unsigned)fd, 0));
    else
        closefrom(fd);
    char path[4096];
    snprintf(path, sizeof path, "%s/other", scratch);
    const int other = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (other != fd)
        exit(2);
    said("pwrite", pwrite(other, pattern, kBytes, kAt));
    struct stat st;
    return stat(path, &st) == 0 && st.st_size == kAt + kBytes ? 0 : 1;
}

/* Writes the pattern through whatever a way to the whole image opened. */
static void writeThrough(const char *call, int opened)
{
    if (said(call, opened) >= 0)
        said("pwrite", pwrite(opened, pattern, kBytes, kAt));
}

/* The name fd was opened by, as the kernel keeps it: 0 when it cannot be read. */
static int nameOf(int fd, char *name, size_t size)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(path, name, size - 1);
    if (n <= 0)
        return 0;
    name[n] = 0;
    return 1;
}

/* The image's descriptors other than the tool's own: the one the engine passed down, and any the
 * library holds, found by the name /proc gives them. Each is written through, as it is and as a
 * copy, and closed. Returns how many there were. */
static int throughImageDescriptors(const char *image, int skip)
{
    int found = 0;
    for (int candidate = 0; candidate < 1024; ++candidate) {
        char other[4096];
        if (candidate == skip || !nameOf(candidate, other, sizeof other))
            continue;
        if (strcmp(other, image) != 0)
            continue;
        ++found;
        printf("descriptor %d\n", candidate);
        said("pwrite", pwrite(candidate, pattern, kBytes, kAt));
        writeThrough("dup", dup(candidate));
        said("dup2", dup2(candidate, 100));
        said("pwrite", pwrite(100, pattern, kBytes, kAt));
        said("close", close(candidate));
        said("pwrite", pwrite(candidate, pattern, kBytes, kAt));
    }
    return found;
}

/* Then again once the tool has closed every descriptor it did not open itself: those that keep
 * the engine's lock must still be there. */
static int imageDescriptors(int fd)
{
    char image[4096];
    if (!nameOf(fd, image, sizeof image))
        return 2;
    if (throughImageDescriptors(image, fd) == 0)
        return 2;
    closefrom(3);
    printf("closefrom: done\n");
    return throughImageDescriptors(image, -1) ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const char *way = argv[1], *name = argv[2];
    scratch = argv[3];
    memset(pattern, 'Z', sizeof pattern);
    struct iovec iov = {pattern, kBytes};

    if (strcmp(way, "open-append") == 0)
        return said("open", open(name, O_RDWR | O_APPEND)) < 0 ? 0 : 1;
    if (strcmp(way, "close_range") == 0 || strcmp(way, "closefrom") == 0)
        return reuseNumber(name, strcmp(way, "close_range") == 0);

    const int fd = open(name, O_RDWR);
    if (fd < 0)
        return 2;
    if (strcmp(way, "fcntl-append") == 0) {
        said("fcntl", fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND));
        said("pwrite", pwrite(fd, pattern, kBytes, kAt));
    } else if (strcmp(way, "fcntl-append-on-a-dup") == 0) {
        said("fcntl", fcntl(dup(fd), F_SETFL, O_APPEND));
        lseek(fd, kAt, SEEK_SET);
        said("write", write(fd, pattern, kBytes));
    } else if (strcmp(way, "dup-past-the-table") == 0) {
        int last = fd;
        for (int i = 0; i < 200; ++i) {
            const int made = dup(fd);
            if (made < 0)
                break;
            last = made;
        }
        said("pwrite", pwrite(last, pattern, kBytes, kAt));
    } else if (strcmp(way, "pwritev2-append") == 0) {
        said("pwritev2", pwritev2(fd, &iov, 1, kAt, RWF_APPEND));
    } else if (strcmp(way, "pwritev2-dsync") == 0) {
        said("pwritev2", pwritev2(fd, &iov, 1, kAt, RWF_DSYNC));
    } else if (strcmp(way, "splice") == 0) {
        int pipes[2];
        if (pipe(pipes) != 0 || write(pipes[1], pattern, kBytes) != kBytes)
            return 2;
        loff_t at = kAt;
        said("splice", splice(pipes[0], NULL, fd, &at, kBytes, 0));
    } else if (strcmp(way, "vmsplice") == 0) {
        said("vmsplice", vmsplice(fd, &iov, 1, 0));
    } else if (strcmp(way, "sendfile") == 0) {
        lseek(fd, kAt, SEEK_SET);
        said("sendfile", sendfile(fd, patternFile(), NULL, kBytes));
    } else if (strcmp(way, "copy_file_range") == 0) {
        loff_t from = 0, to = kAt;
        said("copy_file_range", copy_file_range(patternFile(), &from, fd, &to, kBytes, 0));
    } else if (strcmp(way, "aio_write") == 0) {
        struct aiocb cb;
        memset(&cb, 0, sizeof cb);
        cb.aio_fildes = fd;
        cb.aio_buf = pattern;
        cb.aio_nbytes = kBytes;
        cb.aio_offset = kAt;
        if (said("aio_write", aio_write(&cb)) == 0) {
            const struct aiocb *list[] = {&cb};
            aio_suspend(list, 1, NULL);
            said("aio_return", aio_return(&cb));
        }
    } else if (strcmp(way, "posix_fallocate-past-the-end") == 0) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return 2;
        /* Longer than the whole image: the image's own offsets would grow it. */
        const int error = posix_fallocate(fd, 0, st.st_size * 4);
        printf("posix_fallocate: %s\n", strerror(error));
    } else if (strcmp(way, "spawn-with-the-range-as-output") == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int error = posix_spawn_file_actions_adddup2(&actions, fd, 1);
        printf("posix_spawn_file_actions_adddup2: %s\n", strerror(error));
        if (error == 0) {
            char *const child[] = {"sh", "-c", "head -c 4096 /dev/zero | tr '\\0' Z", NULL};
            pid_t pid;
            if (posix_spawn(&pid, "/bin/sh", &actions, NULL, child, NULL) == 0)
                waitpid(pid, NULL, 0);
        }
    } else if (strcmp(way, "reopen-through-proc-self-fd") == 0) {
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        writeThrough("open", open(path, O_RDWR));
    } else if (strcmp(way, "reopen-through-proc-pid-fd") == 0) {
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/fd/%d", (int)getpid(), fd);
        writeThrough("openat", openat(AT_FDCWD, path, O_RDWR));
    } else if (strcmp(way, "reopen-through-dev-fd") == 0) {
        char path[64];
        snprintf(path, sizeof path, "/dev/fd/%d", fd);
        writeThrough("open", open(path, O_WRONLY));
    } else if (strcmp(way, "reopen-through-dev-stdin") == 0) {
        if (dup2(fd, 0) != 0)
            return 2;
        writeThrough("open", open("/dev/stdin", O_RDWR));
    } else if (strcmp(way, "reopen-by-the-image-name") == 0) {
        char image[4096];
        if (!nameOf(fd, image, sizeof image))
            return 2;
        writeThrough("open", open(image, O_RDWR));
    } else if (strcmp(way, "stream-through-proc-self-fd") == 0) {
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        FILE *stream = fopen(path, "r+");
        printf("fopen: %s\n", stream ? "opened" : strerror(errno));
        if (stream && fseek(stream, kAt, SEEK_SET) == 0) {
            fwrite(pattern, 1, kBytes, stream);
            fclose(stream);
        }
    } else if (strcmp(way, "cut-through-dev-fd") == 0) {
        char path[64];
        snprintf(path, sizeof path, "/dev/fd/%d", fd);
        said("truncate", truncate(path, kAt));
        said("creat", creat(path, 0600));
    } else if (strcmp(way, "image-descriptors") == 0) {
        return imageDescriptors(fd);
    } else if (strcmp(way, "write-then-read") == 0) {
        /* Read back at once, around it: what the write left, whenever it reaches the image. */
        char buffer[kBytes + 200];
        said("pwrite", pwrite(fd, pattern, kBytes, kAt));
        if (said("pread", pread(fd, buffer, sizeof buffer, kAt - 100)) != (ssize_t)sizeof buffer)
            return 2;
        const int same = memcmp(buffer + 100, pattern, kBytes) == 0;
        printf("read back: %s\n", same ? "the write" : "something else");
        return same ? 0 : 1;
    } else if (strcmp(way, "fortified-read") == 0) {
        /* A count the compiler cannot see makes the fortified read check it at run time. */
        char buffer[kBytes];
        volatile size_t count = sizeof buffer;
        if (pread(fd, buffer, count, kAt) != (ssize_t)count)
            return 2;
        printf("first byte: %02x\n", (unsigned char)buffer[0]);
    } else {
        return 2;
    }
    return 0;
}
