// The built mistvale.clap, loaded once per test process through our own CLAP host, as a DAW
// loads it, and the helpers that drive its instances block by block, with parameter changes at
// given frames; and the VST 2.4 plug-in's run of the same that every CLAP render must equal.
#pragma once

#include "host/clap_events.h"
#include "host/clap_module.h"
#include "tests/support/plugin_under_test.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mistvale::tests {

using namespace dsp;
using namespace formats::clap;
using namespace formats::vst2;
using namespace host;

const ClapModule& mistvaleClap();

// A new, initialised instance (the test fails and stops if there is none).
std::unique_ptr<ClapInstance> newClapInstance(ClapHost& host);

// An instance whose noise seeds are drawn after reseedRuntime(seed), as a VST twin's are,
// activated at `rate` for blocks up to `maxFrames` and processing.
std::unique_ptr<ClapInstance> startedClapInstance(unsigned seed, ClapHost& host, double rate = 44100,
                                                  std::uint32_t maxFrames = 4096);

// A host's change of one parameter (a CLAP id) at a frame of the whole signal.
struct TimedChange {
    std::size_t frame;
    clap_id id;
    double value;
};

// Every table value through one flush.
void flushValues(ClapInstance& instance, const ParameterValues& values);

// `in` through the instance in blocks of the given sizes (cycled); each change goes into the
// events of the block it falls in, at its frame there. Fails the test on a status other than
// CLAP_PROCESS_CONTINUE.
template <typename Sample>
Stereo<Sample> runClap(ClapInstance& instance, const Stereo<Sample>& in, const std::vector<int>& blockSizes = {512},
                       const std::vector<TimedChange>& changes = {});

// The VST 2.4 plug-in on the same seeds, rate and values: the signal in the same blocks, each
// cut again at every change's frame, where the change goes in through setParameter.
template <typename Sample>
Stereo<Sample> runVst(unsigned seed, float rate, const ParameterValues& values, const Stereo<Sample>& in,
                      const std::vector<int>& blockSizes = {512}, const std::vector<TimedChange>& changes = {});

extern template Stereo<float> runClap(ClapInstance&, const Stereo<float>&, const std::vector<int>&,
                                      const std::vector<TimedChange>&);
extern template Stereo<double> runClap(ClapInstance&, const Stereo<double>&, const std::vector<int>&,
                                       const std::vector<TimedChange>&);
extern template Stereo<float> runVst(unsigned, float, const ParameterValues&, const Stereo<float>&,
                                     const std::vector<int>&, const std::vector<TimedChange>&);
extern template Stereo<double> runVst(unsigned, float, const ParameterValues&, const Stereo<double>&,
                                      const std::vector<int>&, const std::vector<TimedChange>&);

}  // namespace mistvale::tests
