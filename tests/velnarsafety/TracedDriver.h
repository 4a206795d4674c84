// A small program of the engine stand-in (built beside the test suite) run under strace, which
// sees only the calls made on the files it is told of and can fail or kill one of them. The
// program prints its answer as the last line of its standard output.
#ifndef VELNAR_TEST_TRACEDDRIVER_H
#define VELNAR_TEST_TRACEDDRIVER_H

#include <map>
#include <string>
#include <vector>

class TracedDriver {
public:
    struct Run {
        int answer = 1;    // the one printed, or 1 when none was (the driver was killed)
        std::string trace; // strace's lines
        std::string log;   // the driver's standard error
    };

    // Whether strace can trace here (some containers forbid it); why learns strace's answer.
    static bool available(std::string &why);

    // name: the program beside the running suite; calls: the system calls traced and counted;
    // watched: the files whose calls are seen; folder: where the trace and log go.
    TracedDriver(const std::string &name, std::vector<std::string> calls, std::vector<std::string> watched,
                 std::string folder);

    // Runs the driver with args; inject is strace's ("fsync:error=EIO:when=2"), empty for none.
    Run run(const std::vector<std::string> &args, const std::string &inject) const;
    // How often a run's trace shows each traced call.
    std::map<std::string, int> counts(const Run &run) const;

private:
    std::string m_path;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_watched;
    std::string m_folder;
};

#endif // VELNAR_TEST_TRACEDDRIVER_H
