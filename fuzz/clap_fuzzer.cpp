// The CLAP entry under any sequence of calls: entry, factory and plug-in functions in any order
// and stage, from threads the host's thread check may deny, with any events (well-formed
// parameter changes with any values and times, or any bytes), any state bytes through streams
// that move a few bytes a call or fail, any frame counts, port layouts and buffers of exactly the
// size announced, preset loads of any location and key, and the preset-discovery factory crawled
// or asked anything. Nothing may crash or overrun; every text is terminated in its buffer;
// whenever a block is sane (finite input in [-1, 1], every value in [0, 1]) its output is bounded.
#include "dsp/parameters.h"
#include "formats/clap/clap_extensions.h"
#include "formats/clap/clap_presets.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzzed_values.h"
#include "host/clap_events.h"
#include "host/clap_host.h"
#include "host/clap_preset_indexer.h"
#include "product/factory_presets.h"

#include <memory>
#include <string>

namespace mistvale::fuzz {

using namespace formats::clap;
using namespace host;
using namespace tests;

// Defined by the plug-in linked into the fuzzer. It is reached through its exported C symbol, as a
// host reaches it. Its init must come before any get_factory call, and its deinit after the last
// plug-in is destroyed; testOneInput keeps that order.
extern "C" const clap_plugin_entry clap_entry;

namespace {

// An ID apart from the run 0 to kParameterCount - 1, so fuzzedId has to pick it on purpose.
constexpr clap_id kBypass = 100;

// Two of the eight choices give any ID at all or kBypass. The other six draw from 0 to
// kParameterCount inclusive, so the first ID past the last parameter comes up often too.
clap_id fuzzedId(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0: return data.ConsumeIntegral<clap_id>();
    case 1: return kBypass;
    default: return data.ConsumeIntegralInRange<clap_id>(0, kParameterCount);
    }
}

double fuzzedValue(FuzzedDataProvider& data)
{
    return data.ConsumeBool() ? static_cast<double>(fuzzedParameter(data)) : fuzzedSample<double>(data, false);
}

// A NaN fails both comparisons and so counts as out of range.
bool inUnitRange(double v)
{
    return v >= 0.0 && v <= 1.0;
}

// Events for one call; false if any value sent lies outside [0, 1].
bool fillEvents(ClapEventList& events, FuzzedDataProvider& data, std::uint32_t frames)
{
    bool sane = true;
    const int count = data.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        switch (data.ConsumeIntegralInRange(0, 5)) {
        case 0: {
            // Padding to the header's size keeps the copy below inside the block. With no bytes
            // drawn, the event is a header of zeros.
            std::vector<unsigned char> raw = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 80));
            raw.resize(std::max<std::size_t>(raw.size(), sizeof(clap_event_header)));
            // A host's event holds the bytes its header's size says (a plug-in cannot check
            // that), so the size is held to what there is: at most the bytes given.
            clap_event_header header;
            // Copied out and back instead of cast, because the vector holds plain bytes and not a
            // header object.
            std::memcpy(&header, raw.data(), sizeof header);
            // Only too large a size is changed: with 40 bytes, 1000 becomes 40. A size of 3 stays
            // 3, so an event may claim less than its own header.
            header.size = std::min<std::uint32_t>(header.size, static_cast<std::uint32_t>(raw.size()));
            std::memcpy(raw.data(), &header, sizeof header);
            events.addRaw(raw.data(), raw.size());
            // A raw event of our type, space and size carries an unknown value.
            if (header.type == CLAP_EVENT_PARAM_VALUE) sane = false;
            break;
        }
        case 1: events.addNull(); break;
        default: {
            // The range includes frames itself, one past the last sample of the block. The other
            // choice is any 32-bit time, mostly far beyond the block.
            const std::uint32_t time = data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, frames)
                                                          : data.ConsumeIntegral<std::uint32_t>();
            const double value = fuzzedValue(data);
            // Once false it stays false. A bad value counts even when its ID names no parameter,
            // which at worst skips the output check in process().
            sane = sane && inUnitRange(value);
            events.addParamValue(time, fuzzedId(data), value);
        }
        }
    }
    return sane;
}

// One simulated host with at most one plug-in at a time. Each step() draws one action from the
// input, and the plug-in's stage and the host's thread answers carry over to the next. The private
// methods that use plugin do not check it, so they may run only when step() has found it non-null.
class FuzzedClap {
public:
    FuzzedClap(FuzzedDataProvider& data)
        : data(data), host(offers(data)),
          factory(static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID)))
    {
        FUZZ_CHECK(factory != nullptr);
    }
    // Destroys a plug-in that is still alive while the host record it was given still exists, and
    // before testOneInput calls deinit.
    ~FuzzedClap() { destroy(); }

    void step()
    {
        // Without a plug-in the only possible step is to make one. If the factory returns null,
        // the next step tries again with new bytes.
        if (!plugin) {
            create();
            return;
        }
        // Each step draws at least this one byte, or one in create(), so the loop in testOneInput
        // comes to an end.
        switch (data.ConsumeIntegralInRange(0, 19)) {
        case 0: plugin->init(plugin); break;
        case 1: activate(); break;
        case 2: plugin->deactivate(plugin); break;
        case 3: plugin->start_processing(plugin); break;
        case 4: plugin->stop_processing(plugin); break;
        case 5: plugin->reset(plugin); break;
        case 6: flush(); break;
        case 7: save(); break;
        case 8: load(); break;
        case 9: texts(); break;
        case 10: queries(); break;
        // The answer holds for later steps until it is drawn again or destroy() sets it to true.
        case 11: host.onMainThread = data.ConsumeBool(); break;
        case 12: host.onAudioThread = data.ConsumeBool(); break;
        case 13: destroy(); break;
        case 14: {
            const std::string id = data.ConsumeRandomLengthString(40);
            // Asks for any name, or for null. The result is dropped, since the call only has to
            // return.
            plugin->get_extension(plugin, data.ConsumeBool() ? id.c_str() : nullptr);
            break;
        }
        case 15: loadPreset(); break;
        case 16: discoverPresets(data); break;
        // Draws 17, 18 and 19 all come here, so processing gets three chances in twenty and every
        // other action one.
        default:
            if (data.ConsumeBool())
                process<float>();
            else
                process<double>();
        }
    }

private:
    // Static because the constructor calls it to build host, before the object is complete.
    static ClapHost::Offers offers(FuzzedDataProvider& data)
    {
        ClapHost::Offers o;
        o.threadCheck = data.ConsumeBool();
        o.params = data.ConsumeBool();
        o.tail = data.ConsumeBool();
        return o;
    }

    void create()
    {
        // Seven draws in eight use the plug-in's real ID, or few inputs would get past creation.
        // The null host below is rarer still, one draw in sixteen.
        const bool ownId = data.ConsumeIntegralInRange(0, 7) != 0;
        const std::string id = ownId ? "quillforge.mistvale" : data.ConsumeRandomLengthString(30);
        plugin =
            factory->create_plugin(factory, data.ConsumeIntegralInRange(0, 15) ? host.record() : nullptr, id.c_str());
        // A draw of 0 leaves the plug-in uninitialised, so the following steps can call it before
        // init.
        if (plugin && data.ConsumeIntegralInRange(0, 7)) plugin->init(plugin);
    }

    void destroy()
    {
        if (!plugin) return;
        // CLAP has plug-ins destroyed on the main thread, so the fuzzed answer is overridden here
        // and not put back. No deactivate or stop_processing is sent first, whatever stage the
        // plug-in is in.
        host.onMainThread = true;
        plugin->destroy(plugin);
        // Makes the next step() create a new plug-in and keeps a second destroy() from doing
        // anything.
        plugin = nullptr;
    }

    void activate()
    {
        // Usual rates beside a tiny, a zero, a negative and a huge one. The index drawn below runs
        // to 7, so it must change with the number of entries.
        static const double kRates[] = {44100, 48000, 96000, 8000, 1, 0, -1, 1e9};
        const double rate = data.ConsumeBool() ? kRates[data.ConsumeIntegralInRange<std::size_t>(0, 7)]
                                               : fuzzedSample<double>(data, false);
        const std::uint32_t maxFrames = data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, 4096)
                                                           : data.ConsumeIntegral<std::uint32_t>();
        // The minimum is drawn on its own and may exceed the maximum. The result is ignored: after
        // a refusal the steps go on with the plug-in as it is.
        plugin->activate(plugin, rate, data.ConsumeIntegral<std::uint32_t>(), maxFrames);
    }

    // Asked for anew at each use, and callers use the result without a check. The extension must
    // therefore be there at every stage, even before init.
    const clap_plugin_params* params() const
    {
        return static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    }

    void flush()
    {
        ClapEventList events;
        // Zero frames, since a flush has no block. Whether the values were sane doesn't matter,
        // because there is no output to judge.
        fillEvents(events, data, 0);
        params()->flush(plugin, data.ConsumeBool() ? events.list() : nullptr, ClapHost::discardingOutputEvents());
    }

    void save()
    {
        const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        MemoryOStream out(data.ConsumeIntegralInRange<std::size_t>(0, 24), data.ConsumeIntegralInRange(-1, 8));
        // 28 bytes are the 20-byte chunk and the 8-byte bypass record that load() also builds. A
        // save that reports success must have written them all, however the stream behaved; a
        // failed one may have written any part.
        if (state->save(plugin, out.stream())) FUZZ_CHECK(out.bytes.size() == 28);
    }

    void load()
    {
        const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        // Often the chunk, then a bypass record with any word, then anything.
        std::vector<unsigned char> bytes = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 28));
        // Only a draw of exactly 20 bytes, a whole chunk, can get a record after it.
        if (bytes.size() == 20 && data.ConsumeBool()) {
            // A four-byte tag, then a word whose first byte is 0, 1 or 2 and whose others are
            // zero: off, on and one value beyond.
            const unsigned char record[] = {'M', 'V', 'b', 'p', data.ConsumeIntegralInRange<unsigned char>(0, 2),
                                            0,   0,   0};
            bytes.insert(bytes.end(), std::begin(record), std::end(record));
            const std::vector<unsigned char> more = data.ConsumeBytes<unsigned char>(data.ConsumeIntegralInRange(0, 9));
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        MemoryIStream in(bytes, data.ConsumeIntegralInRange<std::size_t>(0, 24), data.ConsumeIntegralInRange(-1, 8),
                         data.ConsumeIntegralInRange(0, 7) == 0);
        state->load(plugin, in.stream());
        // Whether or not the load succeeds, it must not read past a full state. With 20 + 8 + 9 =
        // 37 bytes offered, the last nine have to stay in the stream.
        FUZZ_CHECK(in.position() <= 28);
    }

    // A factory preset's name, or any text, for the plug-in itself or any location.
    void loadPreset()
    {
        // The current and the compatibility ID must both give the extension.
        const auto* load = static_cast<const clap_plugin_preset_load*>(
            plugin->get_extension(plugin, data.ConsumeBool() ? CLAP_EXT_PRESET_LOAD : CLAP_EXT_PRESET_LOAD_COMPAT));
        FUZZ_CHECK(load != nullptr);
        const FactoryPreset* preset =
            data.ConsumeBool() ? &kFactoryPresets[data.ConsumeIntegralInRange(0, kFactoryPresetCount - 1)] : nullptr;
        const std::string key = preset ? preset->name : data.ConsumeRandomLengthString(20);
        const std::string location = data.ConsumeRandomLengthString(20);
        // Three draws in four name the plug-in itself as the place of the preset; the rest give
        // any kind, known or not.
        const std::uint32_t kind = data.ConsumeIntegralInRange(0, 3) ? CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN
                                                                     : data.ConsumeIntegral<std::uint32_t>();
        // A preset inside the plug-in needs no location, so one is passed only one time in eight.
        // The key is left out one time in sixteen.
        const bool withLocation = data.ConsumeIntegralInRange(0, 7) == 0;
        const bool withKey = data.ConsumeIntegralInRange(0, 15) != 0;
        const bool loaded = load->from_location(plugin, kind, withLocation ? location.c_str() : nullptr,
                                                withKey ? key.c_str() : nullptr);
        // With free text as the key there are no expected values to compare, even if the load
        // succeeds.
        if (!loaded || !preset) return;
        // The reads below must not be refused by a thread answer that an earlier step drew. It is
        // set aside for them and put back afterwards, so the sequence continues unchanged.
        const bool mainThread = host.onMainThread;
        host.onMainThread = true;
        for (clap_id id = 0; id < static_cast<clap_id>(kParameterCount); ++id) {
            double v = -1;
            // The comparison is exact: a loaded preset has to read back with its values unrounded.
            // The -1 set before shows up if get_value reports success without writing.
            FUZZ_CHECK(params()->get_value(plugin, id, &v) && v == preset->values[id]);
        }
        host.onMainThread = mainThread;
    }

    // A crawl as a host makes it, which must find the factory presets and break no rule; or a
    // provider made for any id and asked about any location.
    static void discoverPresets(FuzzedDataProvider& data)
    {
        const auto* factory = static_cast<const clap_preset_discovery_factory*>(clap_entry.get_factory(
            data.ConsumeBool() ? CLAP_PRESET_DISCOVERY_FACTORY_ID : CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
        FUZZ_CHECK(factory != nullptr);
        PresetIndexer indexer;
        // The crawl must find every factory preset and record no misuse, whichever way
        // acceptPresets was drawn.
        if (data.ConsumeBool()) {
            indexer.acceptPresets = data.ConsumeBool();
            std::size_t found = 0;
            for (const CrawledProvider& provider : indexer.crawl(*factory)) found += provider.presets.size();
            FUZZ_CHECK(indexer.misuse.empty() && found == static_cast<std::size_t>(kFactoryPresetCount));
            return;
        }
        // Half of the IDs share a fixed prefix, which gets them further into a comparison than
        // random text would.
        const std::string id = data.ConsumeBool() ? "quillforge.mistvale.preset." + data.ConsumeRandomLengthString(12)
                                                  : data.ConsumeRandomLengthString(40);
        const clap_preset_discovery_provider* provider = factory->create(factory, indexer.record(), id.c_str());
        // A refused ID gives no provider, so there is nothing to destroy.
        if (!provider) return;
        // Set only around init, so the indexer can tell declarations made then from any made
        // later. init itself may be skipped, and the metadata is asked for all the same.
        indexer.declaring = true;
        if (data.ConsumeBool()) provider->init(provider);
        indexer.declaring = false;
        const std::string location = data.ConsumeRandomLengthString(20);
        provider->get_metadata(provider, data.ConsumeIntegralInRange<std::uint32_t>(0, 2),
                               data.ConsumeBool() ? location.c_str() : nullptr, indexer.receiver());
        // One location may yield one preset at most, and none is fine too.
        FUZZ_CHECK(indexer.misuse.empty() && indexer.presets.size() <= 1);
        provider->destroy(provider);
    }

    void texts()
    {
        const clap_id id = fuzzedId(data);
        const std::size_t size = data.ConsumeIntegralInRange<std::size_t>(0, 40);
        // The fill contains no zero byte, so a terminator found afterwards was written by the
        // plug-in. The block has exactly the announced size, which lets a memory checker see a
        // write past it.
        std::vector<char> text(size, '\x7f');
        // With size 0 the buffer is null and memchr has nothing to search, so the check also
        // demands that the call fail then.
        if (params()->value_to_text(plugin, id, fuzzedValue(data), size ? text.data() : nullptr,
                                    static_cast<std::uint32_t>(size)))
            FUZZ_CHECK(std::memchr(text.data(), '\0', size) != nullptr);
        const std::string typed = data.ConsumeRandomLengthString(40);
        double value = 0;
        params()->text_to_value(plugin, id, typed.c_str(), &value);
    }

    void queries()
    {
        clap_param_info info;
        // The indexes here and for the ports can go past the last entry. Nothing is checked in
        // this method: the calls only have to return, whatever the stage or thread answer.
        params()->get_info(plugin, data.ConsumeIntegralInRange<std::uint32_t>(0, 7), &info);
        double value;
        params()->get_value(plugin, fuzzedId(data), &value);
        params()->count(plugin);
        const auto* ports =
            static_cast<const clap_plugin_audio_ports*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
        clap_audio_port_info port;
        const bool input = data.ConsumeBool();
        ports->count(plugin, input);
        ports->get(plugin, data.ConsumeIntegralInRange<std::uint32_t>(0, 2), input, &port);
        static_cast<const clap_plugin_tail*>(plugin->get_extension(plugin, CLAP_EXT_TAIL))->get(plugin);
        static_cast<const clap_plugin_latency*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY))->get(plugin);
    }

    // Reads the automatable values under a main-thread answer, which it restores, so process() can
    // ask before and after a block. A value that cannot be read doesn't count against the range,
    // and kBypass is not looked at.
    bool valuesInUnitRange()
    {
        const auto* p = params();
        const bool mainThread = host.onMainThread;
        host.onMainThread = true;
        bool inRange = true;
        for (clap_id id = 0; id < static_cast<clap_id>(kParameterCount); ++id) {
            double v = 0;
            if (p->get_value(plugin, id, &v) && !inUnitRange(v)) inRange = false;
        }
        host.onMainThread = mainThread;
        return inRange;
    }

    template <typename Sample>
    void process()
    {
        // Half of the blocks are at most 64 frames, the others up to 2048. Zero is possible, and
        // so is more than activate() announced.
        const std::uint32_t frames = data.ConsumeIntegralInRange<std::uint32_t>(0, data.ConsumeBool() ? 64 : 2048);
        const bool sane = data.ConsumeBool();
        std::vector<Sample> inL(frames), inR(frames), outL(frames), outR(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            inL[i] = fuzzedSample<Sample>(data, sane);
            inR[i] = fuzzedSample<Sample>(data, sane);
        }
        // Copied before the call, because processing in place overwrites the input.
        const std::vector<Sample> dryL = inL, dryR = inR;
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* separate[] = {outL.data(), outR.data()};
        // Choosing inputs makes the block run in place: both buffers then share one pointer array,
        // so a channel set to null below is null on both sides.
        Sample** outputs = data.ConsumeBool() ? inputs : separate;
        clap_audio_buffer in{}, out{};
        in.channel_count = out.channel_count = 2;
        // Only the pointer for the sample type in use is set; the other stays null from the
        // initialisation above.
        if constexpr (std::is_same_v<Sample, float>) {
            in.data32 = inputs;
            out.data32 = outputs;
        } else {
            in.data64 = inputs;
            out.data64 = outputs;
        }
        ClapEventList events;
        const bool saneEvents = fillEvents(events, data, frames);
        clap_process call{};
        // -1 tells the plug-in that the host has no steady clock.
        call.steady_time = -1;
        call.frames_count = frames;
        call.audio_inputs = &in;
        call.audio_outputs = &out;
        call.audio_inputs_count = call.audio_outputs_count = 1;
        call.in_events = events.list();
        call.out_events = ClapHost::discardingOutputEvents();
        // One call in eight breaks the announced layout in one way. Some draws happen to give a
        // legal count, such as one output bus; the call still counts as broken, which only skips
        // the output check.
        const bool layoutKept = data.ConsumeIntegralInRange(0, 7) != 0;
        if (!layoutKept) {
            switch (data.ConsumeIntegralInRange(0, 4)) {
            case 0: call.audio_inputs = nullptr; break;
            case 1: call.audio_outputs_count = data.ConsumeIntegralInRange(0, 3); break;
            case 2: in.channel_count = data.ConsumeIntegralInRange(0, 3); break;
            case 3: inputs[data.ConsumeIntegralInRange(0, 1)] = nullptr; break;
            // The top bit makes the count at least 2147483648, while the buffers still hold only
            // frames samples.
            default: call.frames_count = data.ConsumeIntegral<std::uint32_t>() | 0x80000000u; break;
            }
        }
        // Sane events alone are not enough: an earlier step may have left a parameter out of range
        // that this block's events don't touch. The values are therefore read before and again
        // after the call.
        const bool saneBefore = valuesInUnitRange();
        const clap_process_status status = plugin->process(plugin, &call);
        // The bound applies only if the block was processed and the layout, samples, events and
        // values on both sides of it were all sane. In the other cases, coming back without a
        // crash or an overrun is the whole test.
        if (status != CLAP_PROCESS_CONTINUE || !layoutKept || !sane || !saneEvents || !saneBefore ||
            !valuesInUnitRange())
            return;
        checkOutputBounded(dryL, dryR, outputs, frames, 1.0);
    }

    // A reference to the provider in testOneInput, whose loop watches the same bytes run out. It
    // must outlive this object.
    FuzzedDataProvider& data;
    ClapHost host;
    const clap_plugin_factory* factory;
    const clap_plugin* plugin = nullptr;
};

}  // namespace

int testOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // Comes before FuzzedClap, whose constructor already asks the entry for its factory. The inner
    // block ends that object, and any plug-in it still holds, before deinit.
    clap_entry.init("mistvale.clap");
    {
        FuzzedClap clap(data);
        while (data.remaining_bytes() > 0) clap.step();
    }
    clap_entry.deinit();
    return 0;
}

}  // namespace mistvale::fuzz

// The C name that libFuzzer looks for and calls once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    return mistvale::fuzz::testOneInput(bytes, size);
}
