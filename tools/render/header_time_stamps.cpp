#include "tools/render/header_time_stamps.h"

#include <cstring>
#include <sndfile.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// MAT5's header opens with 116 bytes of free text, which libsndfile ends with the date.
constexpr std::size_t kMat5TextBytes = 116;

bool clearPeakTime(int fd)
{
    unsigned char head[4096];
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 24) return true;
    for (std::size_t at = 12; at + 16 <= static_cast<std::size_t>(got); ++at) {
        // 'PEAK', its size, version 1, then the time stamp.
        if (std::memcmp(head + at, "PEAK", 4) != 0 || head[at + 8] != 1 || head[at + 9] || head[at + 10] ||
            head[at + 11])
            continue;
        const unsigned char zero[4] = {};
        return pwrite(fd, zero, sizeof zero, static_cast<off_t>(at + 12)) == sizeof zero;
    }
    return true;
}

bool clearMat5Date(int fd)
{
    char text[kMat5TextBytes];
    if (pread(fd, text, sizeof text, 0) != static_cast<ssize_t>(sizeof text)) return true;
    const char* const prefix = "MATLAB 5.0 MAT-file";
    if (std::memcmp(text, prefix, std::strlen(prefix)) != 0) return true;
    char* date = static_cast<char*>(std::memchr(text, ',', sizeof text));
    if (date)
        date = static_cast<char*>(std::memchr(date + 1, ',', sizeof text - static_cast<std::size_t>(date + 1 - text)));
    if (!date) return true;
    // The text ends where the date began, as libsndfile's reader wants it ended, and spaces pad it.
    std::memset(date, ' ', sizeof text - static_cast<std::size_t>(date - text));
    *date = '\0';
    return pwrite(fd, text, sizeof text, 0) == static_cast<ssize_t>(sizeof text);
}

}  // namespace

bool clearTimeStamps(int fd, int fileFormat)
{
    switch (fileFormat & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_RF64: return clearPeakTime(fd);
    case SF_FORMAT_MAT5: return clearMat5Date(fd);
    default: return true;
    }
}

}  // namespace mistvale::tools
