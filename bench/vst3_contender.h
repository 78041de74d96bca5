// The VST3 bundle as a contender beside the VST 2.4 plug-in: loaded through our VST3 host, set up
// as a host does (stereo, the bench's rate and block, realtime, started) and driven with the same
// noise, copied in the same way, through process() with an empty change list, as Ardour passes
// every block.
#pragma once

#include "bench/bench_host.h"
#include "bench/interleaved_timer.h"
#include "host/vst3_module.h"

#include <memory>
#include <string>
#include <vector>

namespace mistvale::bench {

using namespace formats::vst2;
using namespace formats::vst3;
using namespace host;

template <typename Sample>
class Vst3Block {
public:
    // Null, with the reason in `error`, if the bundle does not load or refuses the set-up.
    static std::unique_ptr<Vst3Block> open(const std::string& bundle, const NoiseInput& input, std::string* error);
    void process();
    double outputRms() const;

private:
    explicit Vst3Block(const NoiseInput& input) : buffers(input) {}
    std::unique_ptr<Vst3Module> module;
    std::unique_ptr<Vst3Instance> instance;
    vst3host::ParameterChangeList changes;
    BenchBuffers<Sample> buffers;
};

// The contenders "vst3-float" and "vst3-double" of the bundle at `bundle`, added to `contenders`
// and kept alive in `blocks`; false, with the reason in `error`, if the bundle does not load.
struct Vst3Blocks {
    std::unique_ptr<Vst3Block<float>> floatPath;
    std::unique_ptr<Vst3Block<double>> doublePath;
};
bool addVst3Contenders(const std::string& bundle, const NoiseInput& input, Vst3Blocks& blocks,
                       std::vector<Contender>& contenders, std::string* error);

}  // namespace mistvale::bench
