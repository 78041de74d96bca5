// One Mistvale instance as a CLAP host drives it: the plug-in record the host calls through, the
// host's record and the host extensions it offers, the stage of the instance's life, and the
// EffectProcessor that does the work (parameter changes at their frames, the bypass, the tail).
//
// Every call checks its record and runs only in the stage and on the thread CLAP gives it
// (asked of the host's thread-check extension when it has one); a call that fails either is
// refused, changing nothing. The audio-thread calls allocate nothing, lock nothing and cannot
// throw.
#pragma once

#include "formats/clap/clap_abi.h"
#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"
#include "formats/common/effect_processor.h"

#include <atomic>
#include <cstdint>

namespace mistvale::formats::clap {

class ClapEffect {
public:
    // A new instance's record, or null if no memory can be had. Calls nothing of the host's.
    static const clap_plugin* create(const clap_host* host) noexcept;

    // The instance behind a record, if it is one of ours, initialised, and the call comes on
    // the main thread (or on the audio thread); null otherwise.
    static ClapEffect* onMainThread(const clap_plugin* plugin);
    static ClapEffect* onAudioThread(const clap_plugin* plugin);
    // The same for a call that the stage decides: the audio thread while active, else the main.
    static ClapEffect* onFlushThread(const clap_plugin* plugin);

    EffectProcessor& processor() { return effect; }

    // After the values changed behind the host's back (a state load): the host reads them again.
    void valuesChangedByPlugin();
    // After a preset load the host asked for: the host hears of it (when it has the preset-load
    // extension), then reads the values again; or it hears why the preset could not be loaded.
    void presetLoaded(std::uint32_t kind, const char* location, const char* loadKey);
    void presetNotLoaded(std::uint32_t kind, const char* location, const char* loadKey, const char* reason);

    ClapEffect(const ClapEffect&) = delete;
    ClapEffect& operator=(const ClapEffect&) = delete;

private:
    enum class Stage { created, initialised, active, processing };
    static_assert(std::atomic<Stage>::is_always_lock_free, "the stage must never take a lock");

    explicit ClapEffect(const clap_host* host);
    static ClapEffect* from(const clap_plugin* plugin);
    bool isMainThread() const;
    bool isAudioThread() const;
    Stage stage() const { return currentStage.load(std::memory_order_acquire); }
    void setStage(Stage s) { currentStage.store(s, std::memory_order_release); }

    static bool CLAP_ABI init(const clap_plugin* plugin);
    static void CLAP_ABI destroy(const clap_plugin* plugin);
    static bool CLAP_ABI activate(const clap_plugin* plugin, double sampleRate, std::uint32_t minFrames,
                                  std::uint32_t maxFrames);
    static void CLAP_ABI deactivate(const clap_plugin* plugin);
    static bool CLAP_ABI startProcessing(const clap_plugin* plugin);
    static void CLAP_ABI stopProcessing(const clap_plugin* plugin);
    static void CLAP_ABI reset(const clap_plugin* plugin);
    static clap_process_status CLAP_ABI process(const clap_plugin* plugin, const clap_process* process);
    static const void* CLAP_ABI getExtension(const clap_plugin* plugin, const char* id);
    static void CLAP_ABI onMainThreadCallback(const clap_plugin* plugin);

    clap_process_status process(const clap_process& process);
    void noteTailChange();

    clap_plugin record;
    const clap_host* host;
    // Looked up once, in init; each only if the host offers it complete.
    const clap_host_thread_check* hostThreadCheck = nullptr;
    const clap_host_params* hostParams = nullptr;
    const clap_host_tail* hostTail = nullptr;
    const clap_host_preset_load* hostPresetLoad = nullptr;

    std::atomic<Stage> currentStage{Stage::created};
    EffectProcessor effect;

    // The audio thread's own: the values the reported tail was worked out for, and that tail.
    ParameterValues tailValues{};
    std::uint32_t reportedTail = 0;
};

// The tail as CLAP counts it: frames, INT32_MAX for one that never ends.
std::uint32_t clapTailFrames(std::uint64_t frames);

}  // namespace mistvale::formats::clap
