/*
 * Takes the message by value and moves it into place.
 */
#include "framework/Exception.h"

#include <utility>

Exception::Exception(std::string message, int helpContext)
    : m_message(std::move(message)), m_helpContext(helpContext)
{
}

Exception::~Exception() = default;
