#pragma once
// The root of the library's exceptions: a message and a help context number. Every export
// catches these (and anything else) so none crosses into the caller.

#include <exception>
#include <string>

class Exception : public std::exception
{
public:
    explicit Exception(std::string message, int helpContext = 0);
    ~Exception() override;

    const std::string &Message() const { return m_message; }
    int HelpContext() const { return m_helpContext; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    int m_helpContext;
};
