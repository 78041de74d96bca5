// Mistvale as a VST 2.4 effect: the object a host instantiates, one class on the platform's base
// with plain members. It owns everything of one instance by value: the program name, the
// capability set, the instance core every format holds (the parameters and the whole engine
// state) and the chunk it last handed out. Its answers come from the parameter table, the
// product's names and the core; what only VST 2.4 asks (the unique ID, the capabilities, the
// program name) is here.
#pragma once

#include "dsp/engine/engine_path.h"
#include "formats/common/instance_core.h"
#include "formats/common/state_chunk.h"
#include "formats/vst2/audio_effect_x.h"
#include "product/identity.h"

#include <set>
#include <string>
#include <string_view>

namespace mistvale::formats::vst2 {

constexpr VstInt32 kUniqueId = fourCharCode('m', 's', 'a', 'l');
// The product's version as VST 2.4 hosts count it, a digit each: 1.0.0 is 1000.
static_assert(kProductVersion.minor < 10 && kProductVersion.patch < 10, "the vendor version has a digit for each");
constexpr VstInt32 kVendorVersion =
    1000 * kProductVersion.major + 100 * kProductVersion.minor + 10 * kProductVersion.patch;
constexpr const char* kDefaultProgramName = "Default";

// The capabilities answered yes: a stereo insert or send.
constexpr const char* kCapabilities[] = {"plugAsChannelInsert", "plugAsSend", "x2in2out"};

class Mistvale final : public AudioEffectX {
public:
    // The engine runs on the given path where the processor runs it (SSE2 otherwise).
    explicit Mistvale(audioMasterCallback audioMaster, dsp::EnginePath path = dsp::fastestPath());
    ~Mistvale() override = default;

    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;

    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstInt32 canDo(const char* text) override;
    VstPlugCategory getPlugCategory() override;

private:
    static bool inTable(VstInt32 index) { return index >= 0 && index < kParameterCount; }

    char programName[kVstMaxProgNameLen + 1];
    std::set<std::string, std::less<>> canDoSet;
    InstanceCore instance;
    StateChunk chunk;  // the snapshot the last getChunk handed out, valid until the next one
};

}  // namespace mistvale::formats::vst2
