// Runs one of the system's file-system tools and collects what it prints.
#ifndef VELNAR_TOOLRUNNER_H
#define VELNAR_TOOLRUNNER_H

#include <string>
#include <vector>

namespace velnar {
namespace jobs {

class ToolRunner {
public:
    // The tool's exit status, or -1 when it could not be started or was killed by a signal.
    // A tool dies with the thread that started it: one left running after the engine was
    // killed would go on writing under the repair of the next start.
    int run(const std::vector<std::string> &argv, const std::string &input = std::string());

    // "NAME=value" entries for the tool's environment, replacing any of the same name.
    void setEnvironment(std::vector<std::string> entries) { m_environment = std::move(entries); }
    // Descriptors the tool keeps open across its start (the engine's are closed on exec).
    void setInherited(std::vector<int> fds) { m_inherited = std::move(fds); }

    // stdout and stderr together, one entry per line, in the order the tool wrote them.
    const std::vector<std::string> &lines() const { return m_lines; }
    // True when a line contains text (used to tell a tool's refusals apart).
    bool said(const std::string &text) const;
    std::string joined() const;

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_environment;
    std::vector<int> m_inherited;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_TOOLRUNNER_H
