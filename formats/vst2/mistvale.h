// Mistvale: the effect object a host instantiates. It owns everything of one instance by value:
// the five parameters, the program name, the capability set and the whole engine state.
#pragma once

#include "dsp/engine/engine_state.h"
#include "dsp/parameters.h"
#include "formats/vst2/audio_effect_x.h"

#include <atomic>
#include <set>
#include <string>
#include <string_view>

class Mistvale final : public AudioEffectX {
public:
    explicit Mistvale(audioMasterCallback audioMaster);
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

    // The state chunk: each parameter as a 32-bit float.
    static constexpr VstInt32 kChunkSize = static_cast<VstInt32>(kParameterCount) * 4;

private:
    // The host's UI thread writes these while the audio thread reads them once per block.
    using Parameter = std::atomic<float>;
    static_assert(Parameter::is_always_lock_free, "parameters must never take a lock");

    Parameter* parameter(VstInt32 index);
    ParameterValues parameterValues() const;

    char programName[kVstMaxProgNameLen + 1];
    std::set<std::string, std::less<>> canDoSet;
    Parameter replace;
    Parameter derez;
    Parameter filter;
    Parameter wider;
    Parameter dryWet;
    unsigned char chunk[kChunkSize];  // the snapshot the last getChunk handed out
    EngineState engine;
};
