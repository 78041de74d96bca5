// The state: the saved state every format shares (formats/common/saved_state.h), the chunk then
// the bypass, through the host's streams. A stream that ends or fails before the whole chunk is
// read changes nothing; one that ends right after it (a state saved by 1.0.0, a VST 2.4 chunk) or
// holds anything else there leaves the bypass off. Nothing after that is read.
#include "formats/clap/clap_effect.h"
#include "formats/clap/extensions.h"
#include "formats/common/saved_state.h"

namespace mistvale::formats::clap {

namespace {

class StreamInput final : public StateInput {
public:
    explicit StreamInput(const clap_istream& stream) : stream(stream) {}
    std::int64_t read(unsigned char* bytes, std::size_t count) override { return stream.read(&stream, bytes, count); }

private:
    const clap_istream& stream;
};

class StreamOutput final : public StateOutput {
public:
    explicit StreamOutput(const clap_ostream& stream) : stream(stream) {}
    std::int64_t write(const unsigned char* bytes, std::size_t count) override
    {
        return stream.write(&stream, bytes, count);
    }

private:
    const clap_ostream& stream;
};

bool CLAP_ABI save(const clap_plugin* plugin, const clap_ostream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect || !stream || !stream->write) return false;
    StreamOutput output(*stream);
    return writeSavedState(output, effect->processor().saved(), StateRecords::bypass);
}

bool CLAP_ABI load(const clap_plugin* plugin, const clap_istream* stream)
{
    ClapEffect* effect = ClapEffect::onMainThread(plugin);
    if (!effect || !stream || !stream->read) return false;
    StreamInput input(*stream);
    SavedState saved;
    if (!readSavedState(input, StateRecords::bypass, 0, saved)) return false;
    effect->processor().restore(saved);
    effect->valuesChangedByPlugin();
    return true;
}

}  // namespace

const clap_plugin_state kStateExtension = {save, load};

}  // namespace mistvale::formats::clap
