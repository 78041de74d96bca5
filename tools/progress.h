// How far a render (or a batch of them) has come: the audio rendered, the files done, the speed
// in times real time and the time left, kept by the workers and drawn as a bar by the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace mistvale::tools {

class Progress {
public:
    explicit Progress(std::size_t files);

    // From the workers: the length of an input once it is known, audio processed (input or tail,
    // in seconds of it), and a file finished.
    void expect(double inputSeconds);
    void advanced(double seconds, bool tail);
    void fileDone();

    // The bar's text, once the render has taken a second; "" before.
    std::string text() const;

private:
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::size_t files;
    // Microseconds of audio, so that the workers add them without a lock.
    std::atomic<std::uint64_t> inputTotal{0}, inputDone{0}, tailDone{0}, tailOfRunning{0};
    std::atomic<std::size_t> filesDone{0};
};

}  // namespace mistvale::tools
