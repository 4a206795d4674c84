/*
 * Starts a program with its arguments, feeds it input on stdin and gathers stdout and stderr
 * through one pipe into m_lines, which said and joined then go through. What needs memory is
 * prepared before fork, so the child only ties itself to its parent, rewires its descriptors and
 * calls execve. The parent then writes the input, reads to end of file and collects the exit
 * status.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace velnar {
namespace jobs {

namespace {

// The tools are found in sbin, which an ordinary user's PATH often lacks.
const char *const kToolDirs[] = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};

// A name holding a slash is returned unchecked; an empty result means that none of the folders has
// an executable of that name.
std::string locate(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return name;
    for (const char *dir : kToolDirs) {
        std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

} // namespace

int ToolRunner::run(const std::vector<std::string> &argv, const std::string &input)
{
    // Cleared before the first early return, so a run that fails to start leaves no lines of the
    // previous one.
    m_lines.clear();
    if (argv.empty())
        return -1;
    const std::string program = locate(argv[0]);
    if (program.empty())
        return -1;

    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }

    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    // The tool gets the path found for it as argv[0]; the other pointers lead into the caller's
    // strings.
    args[0] = const_cast<char *>(program.c_str());
    args.push_back(nullptr);

    // Built before fork: the child of a threaded process may only make async-signal-safe calls.
    // Messages are parsed, so they must not be translated; labels are passed as UTF-8.
    std::vector<std::string> envText;
    // Compares up to and including the equals sign: PATH=/x checks five characters, so it replaces
    // PATH=/bin but not PATHS=/bin. An entry without an equals sign replaces nothing.
    auto replaced = [&](const char *entry) {
        for (const std::string &mine : m_environment) {
            const size_t eq = mine.find('=');
            if (eq != std::string::npos && std::strncmp(entry, mine.c_str(), eq + 1) == 0)
                return true;
        }
        return false;
    };
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0 && std::strncmp(*e, "LANG=", 5) != 0 && !replaced(*e))
            envText.emplace_back(*e);
    }
    envText.emplace_back("LC_ALL=C.UTF-8");
    envText.emplace_back("MTOOLS_SKIP_CHECK=1");
    envText.insert(envText.end(), m_environment.begin(), m_environment.end());
    // The pointers are taken only once envText is complete, since growing it could move the
    // strings away from under them.
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], in[0], in[1]})
            ::close(fd);
        return -1;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the engine ended before the tool could be tied to it
        // Descriptor flags belong to each process, so clearing close-on-exec here leaves the
        // parent's own descriptors unchanged.
        for (int fd : m_inherited)
            ::fcntl(fd, F_SETFD, 0);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execve(program.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);

    // A tool that stops reading must not kill the process with SIGPIPE. The signal is blocked in
    // this thread only (other threads keep their handling) and a pending one is taken back.
    sigset_t pipeSet, previous;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
    bool broken = false;
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Input not yet sent is dropped, but the output is still read and the exit status still
        // decides the result.
        if (n <= 0) {
            broken = errno == EPIPE;
            break;
        }
        written += size_t(n);
    }
    ::close(in[1]);
    // If the caller already had SIGPIPE blocked, a pending one is left to the caller. The zero
    // timeout polls instead of waiting.
    if (broken && !sigismember(&previous, SIGPIPE)) {
        const struct timespec now {};
        ::sigtimedwait(&pipeSet, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        size_t start = 0;
        // Either character ends a line and empty lines are dropped: "a\r\n50%\rdo" yields "a" and
        // "50%", while "do" stays in pending for the next read.
        for (size_t nl; (nl = pending.find_first_of("\r\n", start)) != std::string::npos; start = nl + 1) {
            if (nl > start)
                m_lines.push_back(pending.substr(start, nl - start));
        }
        pending.erase(0, start);
    }
    if (!pending.empty())
        m_lines.push_back(pending);
    ::close(out[0]);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child exits with 127 when execve fails, so a tool that itself ends with 127 is reported
    // as not started too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return -1;
    return WEXITSTATUS(status);
}

// Each line is searched by itself, so text that spans two lines is not found.
bool ToolRunner::said(const std::string &text) const
{
    for (const std::string &line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string ToolRunner::joined() const
{
    std::string all;
    for (const std::string &line : m_lines)
        all += line + "\n";
    return all;
}

} // namespace jobs
} // namespace velnar
