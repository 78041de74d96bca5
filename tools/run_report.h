// --report: one JSON object per output (JSON Lines, by nlohmann's JSON), in the order of the batch
// whatever order the renders finish in, so that the same run gives the same report. A file is
// written beside itself and renamed into place when complete, as the audio is; "-" is the
// standard output, written as the objects come.
#pragma once

#include "tools/render_job.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace mistvale::tools {

using namespace files;
using namespace formats::vst2;
using namespace host;

class RunReport {
public:
    // Null with one line in `error` if the report cannot be written there.
    static std::unique_ptr<RunReport> open(const std::string& path, std::string& error);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // The object of the task at `index` (0, 1, ... over the run, each once), from any thread.
    void rendered(std::size_t index, const RenderTask& task, const RenderPlan& plan, const RenderOutcome& outcome);
    void failed(std::size_t index, const RenderTask& task, const std::string& message);
    // One object on its own (for --analyze).
    void add(const nlohmann::ordered_json& object);

    // Everything in place; false with the reason.
    bool finish(std::string& error);

    bool toStandardOutput() const { return !pending; }

private:
    RunReport() = default;
    void put(std::size_t index, const nlohmann::ordered_json& object);
    std::unique_ptr<PendingFile> pending;
    std::string name;
    int fd = -1;
    std::mutex lock;
    std::map<std::size_t, std::string> waiting;  // lines that come before their turn
    std::size_t next = 0;
    int writeError = 0;
};

// The object of an impulse-response file that --analyze measured.
nlohmann::ordered_json analysisObject(const std::string& input, double rate, int channels, std::uint64_t frames,
                                      const std::vector<ChannelDecay>& decay);

}  // namespace mistvale::tools
