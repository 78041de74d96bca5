// The state: the 20-byte chunk every format saves, through streams that may move fewer bytes
// than asked. A stream that ends or fails before the whole chunk is read changes nothing.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/clap/stream_transfer.h"
#include "formats/common/state_chunk.h"

namespace {

bool CLAP_ABI save(const clap_plugin* plugin, const clap_ostream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) return false;
    const StateChunk chunk = encodeStateChunk(effect->processor().values());
    return writeFully(stream, chunk.data(), chunk.size());
}

bool CLAP_ABI load(const clap_plugin* plugin, const clap_istream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) return false;
    StateChunk chunk;
    if (!readFully(stream, chunk.data(), chunk.size())) return false;
    const ParameterValues restored = decodeStateChunk(chunk.data());
    for (int i = 0; i < kParameterCount; ++i)
        effect->processor().setParameter(i, restored[static_cast<std::size_t>(i)]);
    effect->valuesChangedByPlugin();
    return true;
}

}  // namespace

const clap_plugin_state kStateExtension = {save, load};
