/*
 * Loads a CLAP module and offers it to the timer as a float and a double contender. open() starts
 * one instance per precision and moves each into a Block with its own buffers; addTo() then hands
 * out callbacks into those blocks.
 */
#include "bench/clap_contender.h"

#include "host/clap_events.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace mistvale::bench {

template <typename Sample>
class ClapContenders::Block {
public:
    Block(std::unique_ptr<ClapInstance> instance, const NoiseInput& input)
        : instance(std::move(instance)), buffers(input)
    {
    }

    void process()
    {
        buffers.next();
        instance->process<Sample>(buffers.inputs, buffers.outputs, kBenchBlock, events.list());
    }

    double outputRms() const { return buffers.outputRms(); }

private:
    std::unique_ptr<ClapInstance> instance;
    BenchBuffers<Sample> buffers;
    ClapEventList events;
};

// Defined here because Block is incomplete in the header. Members are destroyed in reverse order,
// so the blocks and their instances go before the host and the module they were created from.
ClapContenders::~ClapContenders() = default;

std::unique_ptr<ClapContenders> ClapContenders::open(const std::string& path, const NoiseInput& input,
                                                     std::string* error)
{
    std::unique_ptr<ClapContenders> c(new ClapContenders);
    c->module = ClapModule::load(path, error);
    if (!c->module) return nullptr;
    c->host = std::make_unique<ClapHost>();
    auto started = [&]() -> std::unique_ptr<ClapInstance> {
        auto instance = ClapInstance::create(*c->module, *c->host, nullptr, error);
        if (instance && !instance->start(kBenchRate, kBenchBlock)) {
            if (error) *error = "the instance did not start";
            return nullptr;
        }
        return instance;
    };
    // One instance each, so that neither precision runs on state left by the other. Both are
    // attempted before either is checked.
    auto forFloat = started(), forDouble = started();
    if (!forFloat || !forDouble) return nullptr;
    c->floatBlock = std::make_unique<Block<float>>(std::move(forFloat), input);
    c->doubleBlock = std::make_unique<Block<double>>(std::move(forDouble), input);
    return c;
}

// The callbacks hold raw pointers to the blocks, so this object must outlive the contenders and
// any copies of them.
void ClapContenders::addTo(std::vector<Contender>& contenders)
{
    Block<float>* f = floatBlock.get();
    Block<double>* d = doubleBlock.get();
    contenders.push_back(
        {"clap-float", "Mistvale CLAP, float", [f] { f->process(); }, [f] { return f->outputRms(); }, {}});
    contenders.push_back(
        {"clap-double", "Mistvale CLAP, double", [d] { d->process(); }, [d] { return d->outputRms(); }, {}});
}

}  // namespace mistvale::bench
