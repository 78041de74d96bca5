// Mistvale's CLAP build as a bench contender: mistvale.clap loaded through our own CLAP host,
// activated at the bench's rate and block and processing, fed the bench's noise block by block
// exactly as HostedBlock feeds the VST 2.4 plug-in (copied into its own buffers first), with an
// empty event list, as a host calls it between automation points.
#pragma once

#include "bench/bench_host.h"
#include "host/clap_module.h"

#include <memory>
#include <string>
#include <vector>

namespace mistvale::bench {

using namespace formats::clap;
using namespace formats::vst2;
using namespace host;

class ClapContenders {
public:
    // Null, with the reason in `error`, if the file does not load or an instance does not start.
    static std::unique_ptr<ClapContenders> open(const std::string& path, const NoiseInput& input, std::string* error);
    ~ClapContenders();

    // "clap-float" and "clap-double", at the defaults, 512-frame blocks.
    void addTo(std::vector<Contender>& contenders);

private:
    template <typename Sample>
    class Block;

    ClapContenders() = default;
    std::unique_ptr<ClapModule> module;
    std::unique_ptr<ClapHost> host;
    std::unique_ptr<Block<float>> floatBlock;
    std::unique_ptr<Block<double>> doubleBlock;
};

}  // namespace mistvale::bench
