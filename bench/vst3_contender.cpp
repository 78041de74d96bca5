/*
 * Opens one bundle twice, once per sample width, and wraps each running instance in callbacks that
 * process a block and report its output level. Opening goes through load, create, setup and start
 * in that order, and a failure at any stage discards the partly built block.
 */
#include "bench/vst3_contender.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace mistvale::bench {

template <typename Sample>
std::unique_ptr<Vst3Block<Sample>> Vst3Block<Sample>::open(const std::string& bundle, const NoiseInput& input,
                                                           std::string* error)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Vst3Block> block(new Vst3Block(input));
    block->module = Vst3Module::load(bundle, error);
    if (!block->module) return nullptr;
    // The instance comes from the module, and members are destroyed in reverse order, so it goes
    // before its module does.
    block->instance = Vst3Instance::create(*block->module, error);
    if (!block->instance) return nullptr;
    constexpr formats::vst3::int32 kSampleSize =
        std::is_same_v<Sample, float> ? formats::vst3::kSample32 : formats::vst3::kSample64;
    if (block->instance->setup(kBenchRate, kBenchBlock, kSampleSize) != formats::vst3::kResultOk ||
        block->instance->start() != formats::vst3::kResultOk) {
        if (error) *error = "the instance refused the set-up";
        return nullptr;
    }
    return block;
}

template <typename Sample>
void Vst3Block<Sample>::process()
{
    buffers.next();
    instance->process(buffers.inputs, buffers.outputs, kBenchBlock, &changes);
}

template <typename Sample>
double Vst3Block<Sample>::outputRms() const
{
    return buffers.outputRms();
}

// The member templates are defined only here, so other units link against these two
// instantiations.
template class Vst3Block<float>;
template class Vst3Block<double>;

bool addVst3Contenders(const std::string& bundle, const NoiseInput& input, Vst3Blocks& blocks,
                       std::vector<Contender>& contenders, std::string* error)
{
    blocks.floatPath = Vst3Block<float>::open(bundle, input, error);
    // Skipped after a float failure, so `error` keeps that first reason.
    if (blocks.floatPath) blocks.doublePath = Vst3Block<double>::open(bundle, input, error);
    if (!blocks.floatPath || !blocks.doublePath) return false;
    // The callbacks capture plain pointers: `blocks` must keep both objects for as long as the
    // contenders may run.
    Vst3Block<float>* f = blocks.floatPath.get();
    Vst3Block<double>* d = blocks.doublePath.get();
    contenders.push_back(
        {"vst3-float", "Mistvale VST3, float", [f] { f->process(); }, [f] { return f->outputRms(); }, {}});
    contenders.push_back(
        {"vst3-double", "Mistvale VST3, double", [d] { d->process(); }, [d] { return d->outputRms(); }, {}});
    return true;
}

}  // namespace mistvale::bench
