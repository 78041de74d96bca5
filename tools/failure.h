// A failure of the tool: one line, said once at the top (for one file of a batch, with its name),
// and the exit status it ends the run with: 2 for a command line that cannot be carried out as
// given, 1 for a render (or a file, or the plug-in) that failed.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace mistvale::tools {

constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;

// The text with every control character written as its escape (\n, \r, \t, \xNN), so that
// what a file or a command line put into a message keeps it on one line.
inline std::string onOneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            line += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            line += escape;
        }
    }
    return line;
}

class Failure {
public:
    explicit Failure(const std::string& message, int status = kFailedStatus)
        : message(onOneLine(message)), status(status)
    {
    }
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
