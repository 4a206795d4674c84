/*
 * Splits command-line text into tokens and supplies the process's own command line in ANSI and
 * UTF-16 form. The line is rebuilt from /proc/self/cmdline on first use, and both forms are kept
 * behind one lock until ReleaseCommandLine frees them. A test hook, when set, is asked first and
 * bypasses that copy.
 */
#include "Win32CommandLine.h"

#include "Win32TestHooks.h"
#include "Win32Text.h"

#include <fstream>
#include <iterator>
#include <pthread.h>

// For text ‹ "" "a b"c d› the blanks and the empty pair are skipped and the token is ‹a bc›, with
// pos on the blank before d. A null character is neither skipped nor copied, so at one the token
// comes back empty and pos stays there.
std::u16string NextCommandLineToken(const std::u16string &text, size_t &pos, size_t maxLength)
{
    const size_t n = text.size();
    for (;;) {
        if (pos < n && text[pos] >= 1 && text[pos] <= 32) {
            ++pos;
        } else if (pos + 1 < n && text[pos] == u'"' && text[pos + 1] == u'"') {
            pos += 2;
        } else {
            break;
        }
    }
    std::u16string token;
    while (pos < n && text[pos] > 32) {
        if (text[pos] == u'"') {
            ++pos;
            while (pos < n && text[pos] != u'"') {
                // pos moves on even when the token is full, so the next call does not start in the
                // middle of an overlong one.
                if (token.size() < maxLength)
                    token.push_back(text[pos]);
                ++pos;
            }
            if (pos < n)
                ++pos; // the closing quote
        } else {
            if (token.size() < maxLength)
                token.push_back(text[pos]);
            ++pos;
        }
    }
    return token;
}

namespace {
// Built on first use and kept until the library unloads, as the system keeps its own copy.
// Heap blocks behind plain pointers: no static destructor runs for them at process exit.
pthread_mutex_t s_commandLineLock = PTHREAD_MUTEX_INITIALIZER;
std::string *s_commandLineA = nullptr;
std::u16string *s_commandLineW = nullptr;

// Must be called with s_commandLineLock held. The ANSI pointer alone tells whether both forms
// exist.
void BuildCommandLine()
{
    if (s_commandLineA)
        return;
    std::string line;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < raw.size()) {
        // The kernel ends each argument with a null byte. The bytes of prog, "a b" and an empty
        // argument become: prog "a b" "".
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (!line.empty())
            line += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
        start = end + 1;
    }
    s_commandLineA = new std::string(line);
    s_commandLineW = new std::u16string(AnsiToWideText(line));
}
}

const char *GetCommandLineA()
{
    if (Win32Hooks().commandLine)
        return Win32Hooks().commandLine();
    pthread_mutex_lock(&s_commandLineLock);
    BuildCommandLine();
    // The pointer outlives the lock, but only until ReleaseCommandLine; no caller may use it after
    // that.
    const char *line = s_commandLineA->c_str();
    pthread_mutex_unlock(&s_commandLineLock);
    return line;
}

const WCHAR *GetCommandLineW()
{
    if (Win32Hooks().commandLine) {
        // A test changes the line between calls: keep one converted copy per thread.
        thread_local std::u16string *converted = nullptr;
        if (!converted)
            converted = new std::u16string;
        *converted = AnsiToWideText(Win32Hooks().commandLine());
        // Valid until the same thread calls again, which overwrites the string.
        return converted->c_str();
    }
    pthread_mutex_lock(&s_commandLineLock);
    BuildCommandLine();
    const WCHAR *line = s_commandLineW->c_str();
    pthread_mutex_unlock(&s_commandLineLock);
    return line;
}

void ReleaseCommandLine()
{
    pthread_mutex_lock(&s_commandLineLock);
    delete s_commandLineA;
    delete s_commandLineW;
    // Null again under the lock, so that BuildCommandLine starts afresh instead of handing out
    // freed text.
    s_commandLineA = nullptr;
    s_commandLineW = nullptr;
    pthread_mutex_unlock(&s_commandLineLock);
}
