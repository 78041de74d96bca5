// Loads one plug-in file as a host of its format loads it and plays the golden renders through
// it, on every path the format has (32-bit and 64-bit samples; LV2 has 32-bit only), each from a
// new instance seeded as the recorded ones were: every hash must be the recorded one.
//   mistvale-golden-check vst2|vst3|clap|lv2 PATH
// PATH is the file (VST 2.4, CLAP), the bundle folder (VST3) or the bundle's binary (LV2). Exit
// status 0 when every render matches, 1 when one does not, 2 when the file does not load.
#include "host/clap_events.h"
#include "host/clap_module.h"
#include "host/hosted_effect.h"
#include "host/vst3_module.h"
#include "tests/dsp/golden_renders.h"
#include "tests/release/pinned_noise_seeds.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifdef MISTVALE_GOLDEN_CHECK_LV2
#include "formats/lv2/plugin_description.h"

#include <dlfcn.h>
#include <lv2/core/lv2.h>
#endif

namespace mistvale::tests {

using namespace host;

#ifdef MISTVALE_GOLDEN_CHECK_LV2
using namespace formats::lv2;
#endif

namespace {

// The length of the second block, announced as the maximum block size on the VST2, VST3 and CLAP
// paths. It covers the first block too as long as kGoldenFirstBlock is at most half of
// kGoldenFrames.
constexpr std::uint32_t kLongestBlock = kGoldenFrames - kGoldenFirstBlock;

// The golden renders' two blocks of `in` through `process(inputs, outputs, frames, isFirst)`.
template <typename Sample, typename Process>
bool inGoldenBlocks(const Stereo<Sample>& in, Stereo<Sample>& out, Process process)
{
    // Sized to the whole input up front, because both blocks write into it at their own offsets.
    out = Stereo<Sample>(in.frames());
    const std::size_t bounds[] = {0, kGoldenFirstBlock, in.frames()};
    for (int block = 0; block < 2; ++block) {
        const std::size_t at = bounds[block];
        // The cast only meets the callback's non-const signature; nothing in this function writes
        // to the input.
        Sample* inputs[] = {const_cast<Sample*>(in.left.data() + at), const_cast<Sample*>(in.right.data() + at)};
        Sample* outputs[] = {out.left.data() + at, out.right.data() + at};
        // A false from the callback ends the render at once, leaving the second block unplayed if
        // the first one failed.
        if (!process(inputs, outputs, static_cast<std::uint32_t>(bounds[block + 1] - at), block == 0)) return false;
    }
    return true;
}

// A plug-in file, loaded once, rendering each golden render through an instance of its own.
class PluginFile {
public:
    // Virtual because main owns the file through a pointer to this base.
    virtual ~PluginFile() = default;
    // False makes main skip the 64-bit renders altogether, so they count neither as matched nor as
    // failed.
    virtual bool hasDoublePath() const { return true; }
    // An implementation returns false when the render could not be made, and matches then prints
    // the error text. A wrong sound is not a failure here: it shows only in the hash.
    virtual bool render(const GoldenRender& g, Stereo<float>& out, std::string& error) = 0;
    virtual bool render(const GoldenRender& g, Stereo<double>& out, std::string& error) = 0;
};

class Vst2File final : public PluginFile {
public:
    explicit Vst2File(std::unique_ptr<PluginLibrary> library) : library(std::move(library)) {}
    // A virtual function cannot be a template, so the two overloads pass on to one templated run.
    bool render(const GoldenRender& g, Stereo<float>& out, std::string& error) override { return run(g, out, error); }
    bool render(const GoldenRender& g, Stereo<double>& out, std::string& error) override { return run(g, out, error); }

private:
    template <typename Sample>
    bool run(const GoldenRender& g, Stereo<Sample>& out, std::string& error)
    {
        // The effect is local to this call, so every render starts without the tail of the one
        // before, and it is gone before the library member is released.
        auto effect = HostedEffect::create(*library, "VSTPluginMain", standardHostCallback, &error);
        if (!effect) return false;
        // Rate, block size and parameters are all set before resume, so the first block already
        // plays with them. The VST3 and CLAP paths send the parameters along with that block
        // instead.
        effect->setSampleRate(g.sampleRate);
        effect->setBlockSize(static_cast<VstInt32>(kLongestBlock));
        for (VstInt32 i = 0; i < kParameterCount; ++i) effect->setParameter(i, g.parameters[i]);
        effect->resume();
        return inGoldenBlocks(goldenInput<Sample>(g.signal), out,
                              [&](Sample** inputs, Sample** outputs, std::uint32_t frames, bool) {
                                  if constexpr (std::is_same_v<Sample, float>)
                                      effect->processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
                                  else
                                      effect->processDoubleReplacing(inputs, outputs, static_cast<VstInt32>(frames));
                                  // The process calls are not checked for a status, so this path
                                  // can fail only when the effect is created.
                                  return true;
                              });
    }
    std::unique_ptr<PluginLibrary> library;
};

// The settings arrive as a host sends them: parameter changes at the first frame of the first block.
class Vst3File final : public PluginFile {
public:
    explicit Vst3File(std::unique_ptr<Vst3Module> module) : module(std::move(module)) {}
    bool render(const GoldenRender& g, Stereo<float>& out, std::string& error) override { return run(g, out, error); }
    bool render(const GoldenRender& g, Stereo<double>& out, std::string& error) override { return run(g, out, error); }

private:
    template <typename Sample>
    bool run(const GoldenRender& g, Stereo<Sample>& out, std::string& error)
    {
        auto instance = Vst3Instance::create(*module, &error);
        if (!instance) return false;
        const formats::vst3::int32 sampleSize =
            std::is_same_v<Sample, float> ? formats::vst3::kSample32 : formats::vst3::kSample64;
        // The order is setup, then start, and a failed setup skips start. The sample size chosen
        // above has to match the buffers that process receives later.
        if (instance->setup(g.sampleRate, static_cast<formats::vst3::int32>(kLongestBlock), sampleSize) !=
                formats::vst3::kResultOk ||
            instance->start() != formats::vst3::kResultOk) {
            error = "the VST3 instance did not start";
            return false;
        }
        vst3host::ParameterChangeList settings;
        // The parameter's index serves as its ID, and 0 is the frame offset within the block.
        for (int i = 0; i < kParameterCount; ++i)
            settings.add(static_cast<formats::vst3::ParamID>(i), 0, g.parameters[static_cast<std::size_t>(i)]);
        return inGoldenBlocks(goldenInput<Sample>(g.signal), out,
                              [&](Sample** inputs, Sample** outputs, std::uint32_t frames, bool first) {
                                  // Only the first block carries the changes. The second gets a
                                  // null list and relies on the instance keeping its values.
                                  if (instance->process(inputs, outputs, static_cast<formats::vst3::int32>(frames),
                                                        first ? &settings : nullptr) == formats::vst3::kResultOk)
                                      return true;
                                  error = "process failed";
                                  return false;
                              });
    }
    std::unique_ptr<Vst3Module> module;
};

class ClapFile final : public PluginFile {
public:
    explicit ClapFile(std::unique_ptr<ClapModule> module) : module(std::move(module)) {}
    bool render(const GoldenRender& g, Stereo<float>& out, std::string& error) override { return run(g, out, error); }
    bool render(const GoldenRender& g, Stereo<double>& out, std::string& error) override { return run(g, out, error); }

private:
    template <typename Sample>
    bool run(const GoldenRender& g, Stereo<Sample>& out, std::string& error)
    {
        // Declared before the instance, so it is destroyed after it; the instance is created with
        // a reference to this host.
        ClapHost host;
        auto instance = ClapInstance::create(*module, host, nullptr, &error);
        if (!instance) return false;
        if (!instance->start(g.sampleRate, kLongestBlock)) {
            error = "the CLAP instance did not start";
            return false;
        }
        // Two lists, because a block without changes still passes an event list, just an empty
        // one.
        ClapEventList settings, none;
        for (int i = 0; i < kParameterCount; ++i)
            settings.addParamValue(0, static_cast<clap_id>(i), g.parameters[static_cast<std::size_t>(i)]);
        return inGoldenBlocks(
            goldenInput<Sample>(g.signal), out,
            [&](Sample** inputs, Sample** outputs, std::uint32_t frames, bool first) {
                // Only CLAP_PROCESS_CONTINUE counts as success. Any other status, such as sleep or
                // tail, ends the render as failed.
                if (instance->process<Sample>(inputs, outputs, frames, (first ? settings : none).list()) ==
                    CLAP_PROCESS_CONTINUE)
                    return true;
                error = "process failed";
                return false;
            });
    }
    std::unique_ptr<ClapModule> module;
};

#ifdef MISTVALE_GOLDEN_CHECK_LV2
// As an LV2 host: the binary opened, its descriptor found by URI, the controls connected.
class Lv2File final : public PluginFile {
public:
    static std::unique_ptr<PluginFile> load(const std::string& path, std::string& error)
    {
        // RTLD_NOW resolves the symbols at once, so a missing one is reported here and not in the
        // middle of a render.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            error = dlerror();
            return nullptr;
        }
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        // The plug-in ends its list with a null descriptor. A binary without the entry symbol
        // skips the loop and ends in the same error as one without the URI. On a match the new
        // object takes over the library handle, so only the path without a match closes it here.
        for (std::uint32_t index = 0; entry && entry(index); ++index)
            if (std::strcmp(entry(index)->URI, kPluginUri) == 0)
                return std::unique_ptr<PluginFile>(new Lv2File(library, *entry(index)));
        error = std::string("no descriptor of ") + kPluginUri;
        dlclose(library);
        return nullptr;
    }
    ~Lv2File() override { dlclose(library); }
    bool hasDoublePath() const override { return false; }
    bool render(const GoldenRender& g, Stereo<float>& out, std::string& error) override
    {
        LV2_Handle handle = descriptor.instantiate(&descriptor, g.sampleRate, "", nullptr);
        if (!handle) {
            error = "instantiate failed";
            return false;
        }
        // The ports hold pointers to these floats, not copies, so the array has to live until the
        // last run.
        float controls[kParameterCount];
        for (int i = 0; i < kParameterCount; ++i) {
            controls[i] = g.parameters[static_cast<std::size_t>(i)];
            descriptor.connect_port(handle, kFirstControlPort + static_cast<std::uint32_t>(i), &controls[i]);
        }
        descriptor.activate(handle);
        // The result can be ignored, because this callback always returns true. The audio ports
        // are connected again for each block since the second block starts further into the
        // buffers.
        inGoldenBlocks(goldenInput<float>(g.signal), out,
                       [&](float** inputs, float** outputs, std::uint32_t frames, bool) {
                           descriptor.connect_port(handle, kInputLeft, inputs[0]);
                           descriptor.connect_port(handle, kInputRight, inputs[1]);
                           descriptor.connect_port(handle, kOutputLeft, outputs[0]);
                           descriptor.connect_port(handle, kOutputRight, outputs[1]);
                           descriptor.run(handle, frames);
                           return true;
                       });
        // Undoes activate, then instantiate, in reverse order; the handle must not be used after
        // cleanup.
        descriptor.deactivate(handle);
        descriptor.cleanup(handle);
        return true;
    }
    // Needed to complete the interface. main does not get here, since hasDoublePath is false.
    bool render(const GoldenRender&, Stereo<double>&, std::string& error) override
    {
        error = "LV2 has no 64-bit path";
        return false;
    }

private:
    // Private, so that load is the only way in; that is also why load uses new, as make_unique
    // could not reach this constructor.
    Lv2File(void* library, const LV2_Descriptor& descriptor) : library(library), descriptor(descriptor) {}
    void* library;
    // Refers to data handed out by the library, so it is valid only until the destructor calls
    // dlclose.
    const LV2_Descriptor& descriptor;
};
#endif

// Returns null with the reason in error, both for a file that does not load and for an unknown
// format. Without MISTVALE_GOLDEN_CHECK_LV2, "lv2" is such an unknown format.
std::unique_ptr<PluginFile> loadFile(const std::string& format, const std::string& path, std::string& error)
{
    if (format == "vst2") {
        auto library = PluginLibrary::load(path, &error);
        return library ? std::make_unique<Vst2File>(std::move(library)) : nullptr;
    }
    if (format == "vst3") {
        auto module = Vst3Module::load(path, &error);
        return module ? std::make_unique<Vst3File>(std::move(module)) : nullptr;
    }
    if (format == "clap") {
        auto module = ClapModule::load(path, &error);
        return module ? std::make_unique<ClapFile>(std::move(module)) : nullptr;
    }
#ifdef MISTVALE_GOLDEN_CHECK_LV2
    if (format == "lv2") return Lv2File::load(path, error);
#endif
    error = "no such format here: " + format;
    return nullptr;
}

// One render on one path, its instance made with the noise seeds pinned: true if its hash is the
// recorded one.
template <typename Sample>
bool matches(PluginFile& file, const GoldenRender& g, std::uint64_t recorded, const char* path, const char* name)
{
    Stereo<Sample> out;
    std::string error;
    // The seeds are pinned before each render, because render is what creates the instance. If
    // pinning fails, nothing is rendered and its error is printed.
    if (!pinNoiseSeeds(error) || !file.render(g, out, error)) {
        std::printf("%s, %s path: FAILED: %s\n", g.name, name, error.c_str());
        return false;
    }
    const std::uint64_t hash = hashOf(out);
    if (hash != recorded) {
        // Prints both hashes, so a deliberate change of sound can be told by its new value.
        std::printf("%s, %s path: %s, not the recorded %s (%s)\n", g.name, name, hex(hash).c_str(),
                    hex(recorded).c_str(), path);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace mistvale::tests

int main(int argc, char** argv)
{
    using namespace mistvale::tests;
    // Exactly a format and a path are required; wrong usage shares status 2 with a file that does
    // not load.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mistvale-golden-check vst2|vst3|clap|lv2 PATH\n");
        return 2;
    }
    std::string error;
    const auto file = loadFile(argv[1], argv[2], error);
    if (!file) {
        std::fprintf(stderr, "mistvale-golden-check: cannot load %s: %s\n", argv[2], error.c_str());
        return 2;
    }
    int matched = 0, failed = 0;
    // The conditional picks which counter to raise by 1. A mismatch does not stop the loop, so one
    // run reports every render that differs.
    for (const GoldenRender& g : kGoldenRenders) {
        (matches<float>(*file, g, g.floatHash, argv[2], "32-bit") ? matched : failed) += 1;
        if (file->hasDoublePath()) (matches<double>(*file, g, g.doubleHash, argv[2], "64-bit") ? matched : failed) += 1;
    }
    // The total counts paths, not table entries: 3 golden renders on a format with both sample
    // sizes make 6, and one mismatch among them prints 5 of 6.
    std::printf("%s %s: %d of %d renders as recorded\n", argv[1], argv[2], matched, matched + failed);
    return failed == 0 ? 0 : 1;
}
