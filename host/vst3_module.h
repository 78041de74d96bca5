// A VST3 module loaded as a host loads it, and one instance of its audio effect driven as a host
// drives it: the bundle's module file for this platform, ModuleEntry on Linux, the factory, the
// component created and initialised, its processor and controller queried, stereo buses set up,
// and process calls on caller-owned buffers. Teardown runs the host's order backwards.
#pragma once

#include "formats/vst3/vst3_interfaces.h"
#include "host/plugin_library.h"
#include "host/vst3_host_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace mistvale::host {

using namespace formats::vst2;
using namespace formats::vst3;

class Vst3Module {
public:
    // `path` is a bundle folder (Name.vst3, holding Contents/<platform>/<module>) or a module
    // file. Null, with the reason in `error`, if it does not load or yields no factory.
    static std::unique_ptr<Vst3Module> load(const std::string& path, std::string* error = nullptr);
    // The module file of a bundle folder for the platform this host runs on.
    static std::string moduleInBundle(const std::string& bundle);
    // Releases the factory, calls ModuleExit (Linux) and unloads.
    ~Vst3Module();

    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    formats::vst3::IPluginFactory& factory() const { return *pluginFactory; }
    const PluginLibrary& library() const { return *plugin; }

private:
    Vst3Module(std::unique_ptr<PluginLibrary> library, formats::vst3::IPluginFactory* factory, bool entered)
        : plugin(std::move(library)), pluginFactory(factory), entered(entered)
    {
    }
    std::unique_ptr<PluginLibrary> plugin;
    formats::vst3::IPluginFactory* pluginFactory;
    bool entered;
};

class Vst3Instance {
public:
    // The module's first class of the audio effect category, created as an IComponent and
    // initialised, its IAudioProcessor and IEditController queried and the controller given
    // a component handler. Null, with the reason in `error`, if any step fails.
    static std::unique_ptr<Vst3Instance> create(const Vst3Module& module, std::string* error = nullptr);
    // setProcessing(false) and setActive(false) if needed, terminate, release.
    ~Vst3Instance();

    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    formats::vst3::IComponent& component() { return *componentFace; }
    formats::vst3::IAudioProcessor& processor() { return *processorFace; }
    formats::vst3::IEditController& controller() { return *controllerFace; }
    // The controller's units and program lists, or null if it has none.
    formats::vst3::IUnitInfo* unitInfo() { return unitInfoFace; }
    vst3host::ComponentHandler& handler() { return componentHandler; }

    // Stereo in and out, then setupProcessing: the first result that is not kResultOk, if any.
    formats::vst3::tresult setup(double sampleRate, formats::vst3::int32 maxBlock,
                                 formats::vst3::int32 sampleSize = formats::vst3::kSample32,
                                 formats::vst3::int32 processMode = formats::vst3::kRealtime);
    // setActive and setProcessing together, as a host starts and stops the audio.
    formats::vst3::tresult start();
    formats::vst3::tresult stop();

    // One process call with one stereo bus each way on the caller's channel buffers (in may equal
    // out), the block's parameter changes (may be null); the output bus's silence flags after it
    // in `silenceFlags`, the plug-in's own changes in `outputChanges` (none offered if null).
    template <typename Sample>
    formats::vst3::tresult process(Sample* const* inputs, Sample* const* outputs, formats::vst3::int32 frames,
                                   formats::vst3::IParameterChanges* changes = nullptr,
                                   formats::vst3::uint64* silenceFlags = nullptr,
                                   formats::vst3::IParameterChanges* outputChanges = nullptr);

    // The component state through getState, and back through setState and setComponentState.
    std::vector<unsigned char> state();
    formats::vst3::tresult setState(const std::vector<unsigned char>& bytes);

    // The normalized value of parameter `id` as the controller gives it.
    double parameter(formats::vst3::ParamID id) { return controllerFace->getParamNormalized(id); }

private:
    Vst3Instance() = default;
    formats::vst3::IComponent* componentFace = nullptr;
    formats::vst3::IAudioProcessor* processorFace = nullptr;
    formats::vst3::IEditController* controllerFace = nullptr;
    formats::vst3::IUnitInfo* unitInfoFace = nullptr;
    vst3host::ComponentHandler componentHandler;
    bool active = false;
    bool processing = false;
    bool initialized = false;
};

template <typename Sample>
formats::vst3::tresult Vst3Instance::process(Sample* const* inputs, Sample* const* outputs, formats::vst3::int32 frames,
                                             formats::vst3::IParameterChanges* changes,
                                             formats::vst3::uint64* silenceFlags,
                                             formats::vst3::IParameterChanges* outputChanges)
{
    constexpr bool kFloat = sizeof(Sample) == sizeof(float);
    formats::vst3::AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    out.silenceFlags = ~formats::vst3::uint64{0};  // the plug-in must write them
    if constexpr (kFloat) {
        in.channelBuffers32 = const_cast<float**>(inputs);
        out.channelBuffers32 = const_cast<float**>(outputs);
    } else {
        in.channelBuffers64 = const_cast<double**>(inputs);
        out.channelBuffers64 = const_cast<double**>(outputs);
    }
    formats::vst3::ProcessData data{};
    data.processMode = formats::vst3::kRealtime;
    data.symbolicSampleSize = kFloat ? formats::vst3::kSample32 : formats::vst3::kSample64;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outputChanges;
    const formats::vst3::tresult result = processorFace->process(&data);
    if (silenceFlags) *silenceFlags = out.silenceFlags;
    return result;
}

}  // namespace mistvale::host
