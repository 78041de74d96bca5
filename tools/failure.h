// A failure of the tool: one line, said once at the top (for one file of a batch, with its name),
// and the exit status it ends the run with: 2 for a command line that cannot be carried out as
// given, 1 for a render (or a file, or the plug-in) that failed.
#pragma once

#include <string>
#include <utility>

namespace mistvale::tools {

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;

class Failure {
public:
    explicit Failure(std::string message, int status = kFailedStatus) : message(std::move(message)), status(status) {}
    std::string message;
    int status;
};

[[noreturn]] inline void fail(const std::string& message)
{
    throw Failure(message);
}

// A command line that cannot be carried out as given: an unknown option, a value out of range,
// options that exclude each other, audio bound for a terminal.
[[noreturn]] inline void usageError(const std::string& message)
{
    throw Failure(message, kUsageStatus);
}

}  // namespace mistvale::tools
