// No latency; the tail from the settings and the rate (ClapEffect tells the host when it changes).
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"

namespace mistvale::formats::clap {

namespace {

std::uint32_t CLAP_ABI latency(const clap_plugin* /*plugin*/)
{
    return 0;
}

// Asked on the main thread or the audio thread.
std::uint32_t CLAP_ABI tail(const clap_plugin* plugin)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) effect = ClapEffect::onAudioThread(plugin);
    return effect ? clapTailFrames(effect->processor().core().tailFrames()) : 0;
}

}  // namespace

const clap_plugin_latency kLatencyExtension = {latency};
const clap_plugin_tail kTailExtension = {tail};

}  // namespace mistvale::formats::clap
