// The state: the 20-byte chunk every format saves, then the bypass (state_records.h), through
// streams that may move fewer bytes than asked. A stream that ends or fails before the whole
// chunk is read changes nothing; one that ends right after it (a state saved by 1.0.0, a VST 2.4
// chunk) or holds anything else there leaves the bypass off. Nothing after that is read.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/clap/stream_transfer.h"
#include "formats/common/state_chunk.h"
#include "formats/common/state_records.h"

#include <cstring>

namespace {

bool CLAP_ABI save(const clap_plugin* plugin, const clap_ostream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) return false;
    unsigned char bytes[kStateChunkSize + kStateRecordSize];
    const StateChunk chunk = encodeStateChunk(effect->processor().values());
    const StateRecord bypass = encodeStateRecord(StateRecordTag::bypass, effect->processor().bypass() ? 1 : 0);
    std::memcpy(bytes, chunk.data(), chunk.size());
    std::memcpy(bytes + kStateChunkSize, bypass.data(), bypass.size());
    return writeFully(stream, bytes, sizeof bytes);
}

bool CLAP_ABI load(const clap_plugin* plugin, const clap_istream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect) return false;
    StateChunk chunk;
    if (!readFully(stream, chunk.data(), chunk.size())) return false;
    const ParameterValues restored = decodeStateChunk(chunk.data());
    StateRecord record;
    std::uint32_t bypass = 0;
    if (readUpTo(stream, record.data(), record.size()) == record.size())
        decodeStateRecord(record.data(), StateRecordTag::bypass, 2, bypass);
    for (int i = 0; i < kParameterCount; ++i)
        effect->processor().setParameter(i, restored[static_cast<std::size_t>(i)]);
    effect->processor().setBypass(bypass == 1);
    effect->valuesChangedByPlugin();
    return true;
}

}  // namespace

const clap_plugin_state kStateExtension = {save, load};
