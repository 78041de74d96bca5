#include "bench/clap_contender.h"

#include "host/clap_events.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

template <typename Sample>
class ClapContenders::Block {
public:
    Block(std::unique_ptr<ClapInstance> instance, const NoiseInput& input)
        : instance(std::move(instance)), input(input), inL(kBenchBlock), inR(kBenchBlock), outL(kBenchBlock),
          outR(kBenchBlock)
    {
    }

    void process()
    {
        const std::size_t offset = static_cast<std::size_t>(cursor) * kBenchBlock;
        cursor = (cursor + 1) % input.blocks;
        if constexpr (std::is_same_v<Sample, float>) {
            std::copy_n(input.floatL.data() + offset, kBenchBlock, inL.begin());
            std::copy_n(input.floatR.data() + offset, kBenchBlock, inR.begin());
        } else {
            std::copy_n(input.doubleL.data() + offset, kBenchBlock, inL.begin());
            std::copy_n(input.doubleR.data() + offset, kBenchBlock, inR.begin());
        }
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* outputs[] = {outL.data(), outR.data()};
        instance->process<Sample>(inputs, outputs, kBenchBlock, events.list());
    }

    double outputRms() const
    {
        double sum = 0.0;
        for (int i = 0; i < kBenchBlock; ++i)
            sum += static_cast<double>(outL[i]) * outL[i] + static_cast<double>(outR[i]) * outR[i];
        return std::sqrt(sum / (2.0 * kBenchBlock));
    }

private:
    std::unique_ptr<ClapInstance> instance;
    const NoiseInput& input;
    int cursor = 0;
    ClapEventList events;
    std::vector<Sample> inL, inR, outL, outR;
};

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
    auto forFloat = started(), forDouble = started();
    if (!forFloat || !forDouble) return nullptr;
    c->floatBlock = std::make_unique<Block<float>>(std::move(forFloat), input);
    c->doubleBlock = std::make_unique<Block<double>>(std::move(forDouble), input);
    return c;
}

void ClapContenders::addTo(std::vector<Contender>& contenders)
{
    Block<float>* f = floatBlock.get();
    Block<double>* d = doubleBlock.get();
    contenders.push_back(
        {"clap-float", "Mistvale CLAP, float", [f] { f->process(); }, [f] { return f->outputRms(); }, {}});
    contenders.push_back(
        {"clap-double", "Mistvale CLAP, double", [d] { d->process(); }, [d] { return d->outputRms(); }, {}});
}
