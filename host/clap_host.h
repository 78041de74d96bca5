// Our host record for CLAP plug-ins, with the host extensions a test chooses to offer, answering
// as a host does and counting what the plug-in asks of it. The thread check answers what the
// test says the current thread is.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"

#include <atomic>
#include <string>

namespace mistvale::host {

using namespace formats::clap;

class ClapHost {
public:
    struct Offers {
        bool threadCheck = false;
        bool params = true;
        bool tail = true;
        bool state = true;
        bool latency = true;
        bool log = true;
        bool presetLoad = true;  // under "clap.preset-load/2"
    };
    ClapHost() : ClapHost(Offers{}) {}
    explicit ClapHost(Offers offers);

    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    const clap_host* record() const { return &host; }
    const Offers offers;

    // What the thread check says of the calling thread.
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> onAudioThread{true};

    // What the plug-in asked for.
    std::atomic<int> extensionQueries{0};
    std::atomic<int> valueRescans{0};  // rescan with CLAP_PARAM_RESCAN_VALUES among the flags
    std::atomic<int> otherRescans{0};  // any other rescan
    std::atomic<int> tailChanges{0};
    std::atomic<int> requests{0};  // restart, process, callback, mark_dirty, latency changed, clear, flush
    std::atomic<int> logLines{0};

    // The preset-load extension's calls, on the main thread: how many, and the last one's
    // arguments (a null location or key kept as "<null>"), with the value rescans before it.
    struct PresetReport {
        int calls = 0;
        std::uint32_t kind = 0;
        std::string location, loadKey, message;
        std::int32_t osError = 0;
        int valueRescansBefore = 0;
    };
    PresetReport presetsLoaded, presetErrors;

    // An output event list that takes every event and keeps none.
    static const clap_output_events* discardingOutputEvents();

private:
    static const void* CLAP_ABI getExtension(const clap_host* host, const char* id);

    clap_host host;
};

}  // namespace mistvale::host
