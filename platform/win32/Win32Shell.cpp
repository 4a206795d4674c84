/*
 * Starts a program the way ShellExecute does: the arguments are turned into a ShellLaunch with
 * POSIX paths and split parameters, which goes either to the test hook or, after checks on the
 * folder and file, to Spawn. Spawn returns once the exec has succeeded or failed, not when the
 * program ends. Failures come back as small shell error values, and the wide function only
 * converts its texts and forwards.
 */
#include "Win32Shell.h"

#include "Win32CommandLine.h"
#include "Win32Error.h"
#include "Win32Path.h"
#include "Win32TestHooks.h"
#include "Win32Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Has to stay above 32, the limit by which callers and ShellExecuteA recognise a start.
constexpr HINSTANCE kStarted = 42;

std::string Unquoted(std::string text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

int ErrnoToShellError(int err)
{
    switch (err) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    // Anything else, such as a file that exec can't recognise as a program, counts as having no
    // association.
    default: return SE_ERR_NOASSOC;
    }
}

// Starts the program detached (a grandchild, so no zombie is left behind) and learns through a
// close-on-exec pipe whether exec succeeded.
int Spawn(const ShellLaunch &launch)
{
    // args owns the strings and argv points into them, so args must not change afterwards. Both
    // are built before the fork, because in a process with several threads the child may not
    // allocate memory safely.
    std::vector<std::string> args;
    args.push_back(launch.file);
    args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    const char *dir = launch.directory.empty() ? nullptr : launch.directory.c_str();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return ErrnoToShellError(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, since the close calls may change errno.
        const int err = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return ErrnoToShellError(err);
    }
    if (child == 0) {
        // The first child exits at once and is collected by waitpid below; the program runs in the
        // second, which the system adopts and cleans up.
        if (::fork() == 0) {
            int err = 0;
            if (dir && ::chdir(dir) != 0)
                err = errno;
            else {
                ::execv(argv[0], argv.data());
                err = errno;
            }
            ssize_t ignored = ::write(pipeFds[1], &err, sizeof(err));
            (void)ignored;
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // A successful exec closes the last write end and the read returns 0; a failed chdir or exec
    // sends its errno instead. The parent's own write end has to be closed before this, or the
    // read would never end.
    while ((n = ::read(pipeFds[0], &err, sizeof(err))) < 0 && errno == EINTR) {
    }
    ::close(pipeFds[0]);
    if (n == ssize_t(sizeof(err)))
        return ErrnoToShellError(err);
    return int(kStarted);
}
}

HINSTANCE ShellExecuteA(HWND, const char *verb, const char *file, const char *parameters,
                        const char *directory, int show)
{
    // A null or empty verb means the default action, which is taken as "open"; case doesn't
    // matter.
    if (verb && *verb && ::strcasecmp(verb, "open") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SE_ERR_NOASSOC;
    }
    ShellLaunch launch;
    launch.verb = verb ? verb : "";
    launch.file = PosixPath(Unquoted(file ? file : ""));
    launch.parameters = parameters ? parameters : "";
    launch.directory = PosixPath(directory ? directory : "");
    launch.show = show;
    // The tokenizer works on wide text, so the parameters go to UTF-16 and each token comes back
    // to UTF-8.
    const std::u16string params = AnsiToWideText(launch.parameters);
    size_t pos = 0;
    for (;;) {
        const std::u16string token = NextCommandLineToken(params, pos);
        if (token.empty())
            break;
        std::string argument = WideToAnsiText(token);
        // A path this layer handed out as "\..." names a file here only in its "/" form.
        if (argument[0] == '\\')
            argument = PosixPath(argument);
        launch.arguments.push_back(argument);
    }
    if (launch.file.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SE_ERR_FNF;
    }
    // execv doesn't search for programs, so a relative name is placed in the working folder: "run"
    // with "/opt/app" becomes "/opt/app/run".
    if (launch.file[0] != '/' && !launch.directory.empty())
        launch.file = launch.directory + "/" + launch.file;

    // Comes before the file system checks, so a test can name programs and folders that don't
    // exist.
    if (Win32Hooks().launch)
        return Win32Hooks().launch(launch);

    struct stat st;
    // Checked ahead of the file, so a bad folder is reported as a path error and not as a missing
    // program.
    if (!launch.directory.empty() && (::stat(launch.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return SE_ERR_PNF;
    }
    if (::stat(launch.file.c_str(), &st) != 0) {
        const int err = errno;
        SetLastError(Win32ErrorFromErrno(err));
        return ErrnoToShellError(err);
    }
    // Nothing here associates a document with a program: only programs can be opened.
    if (!S_ISREG(st.st_mode) || ::access(launch.file.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return SE_ERR_NOASSOC;
    }
    const int result = Spawn(launch);
    SetLastError(result > 32 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return result;
}

HINSTANCE ShellExecuteW(HWND owner, const WCHAR *verb, const WCHAR *file, const WCHAR *parameters,
                        const WCHAR *directory, int show)
{
    // Passes null on as null. The strings below hold the converted texts until the call returns,
    // one for each argument.
    auto conv = [](const WCHAR *text, std::string &out) -> const char * {
        if (!text)
            return nullptr;
        out = WideToAnsiText(text);
        return out.c_str();
    };
    std::string v, f, p, d;
    return ShellExecuteA(owner, conv(verb, v), conv(file, f), conv(parameters, p), conv(directory, d), show);
}
