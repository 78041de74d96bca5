// A failure of the tool: one line, said once at the top (for one file of a batch, with its name).
#pragma once

#include <string>
#include <utility>

class Failure {
public:
    explicit Failure(std::string message) : message(std::move(message)) {}
    std::string message;
};

[[noreturn]] inline void fail(const std::string& message)
{
    throw Failure(message);
}
