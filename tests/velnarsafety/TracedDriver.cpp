/*
 * Builds an strace command line around a helper program, runs it through the shell and turns what
 * comes back into a Run. The constructor fixes the program, calls, files and folder; each run adds
 * only arguments and an optional injected fault. Counting works on the trace text stored in a Run,
 * so it starts no process.
 */
#include "TracedDriver.h"

#include "SafetyDisk.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

TracedDriver::TracedDriver(const std::string &name, std::vector<std::string> calls, std::vector<std::string> watched,
                           std::string folder)
    : m_calls(std::move(calls)), m_watched(std::move(watched)), m_folder(std::move(folder))
{
    char self[4096];
    // readlink adds no terminator, so the string is built from the returned length; a failure's -1
    // becomes an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string suite(self, size_t(std::max<ssize_t>(n, 0)));
    m_path = suite.substr(0, suite.rfind('/')) + "/" + name;
}

bool TracedDriver::available(std::string &why)
{
    int status = 0;
    why = sh("strace -qq -o /dev/null true", &status);
    return status == 0;
}

TracedDriver::Run TracedDriver::run(const std::vector<std::string> &args, const std::string &inject) const
{
    const std::string trace = m_folder + "/calls.trace", err = m_folder + "/driver.err";
    std::string calls;
    for (const std::string &c : m_calls)
        calls += (calls.empty() ? "" : ",") + c;
    // Stopping the driver only at the traced calls keeps strace cheap; strace 6.1 delivers no
    // injected signal that way.
    const bool signal = inject.find("signal=") != std::string::npos;
    std::string command = std::string("strace -f -qq") + (signal ? "" : " --seccomp-bpf") + " -o " + q(trace) + " -e trace=" + calls;
    if (!inject.empty())
        command += " -e inject=" + inject;
    for (const std::string &path : m_watched)
        command += " -P " + q(path);
    command += " " + q(m_path);
    for (const std::string &a : args)
        command += " " + q(a);
    const std::string out = sh(command + " 2>" + q(err));
    Run run;
    std::istringstream lines(out);
    // Later matches overwrite earlier ones, so output lines "12" then "-5" give -5; with no such
    // line the default 1 stays.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9')))
            run.answer = std::atoi(line.c_str());
    // Both files have fixed names that the next run in this folder overwrites, so their text is
    // copied into the result.
    run.trace = sh("cat " + q(trace));
    run.log = sh("cat " + q(err));
    return run;
}

std::map<std::string, int> TracedDriver::counts(const Run &run) const
{
    std::map<std::string, int> counts;
    std::istringstream lines(run.trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line); // "<pid> <call>(<arguments>) = <result>"
        std::string pid, call;
        words >> pid >> call;
        // A call strace splits counts once: "71 fsync(3 <unfinished ...>" yields fsync, while "71
        // <... fsync resumed>" yields "<...", which matches no traced call.
        call = call.substr(0, call.find('('));
        if (std::find(m_calls.begin(), m_calls.end(), call) != m_calls.end())
            ++counts[call];
    }
    return counts;
}
