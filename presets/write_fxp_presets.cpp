// Writes each factory preset as an .fxp file, FOLDER/NAME.fxp, as a host saves a program: the
// built plug-in, loaded through our host, is given the preset's values and its name, and its own
// chunk goes into the file. Run by the build:
//   mistvale-write-presets FOLDER PLUGIN_FILE
// Each file is written beside its final name and renamed into place once complete.
#include "files/pending_file.h"
#include "host/hosted_effect.h"
#include "product/factory_presets.h"
#include "tools/render/preset_file.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace mistvale;
    using namespace mistvale::files;
    using namespace mistvale::host;
    using namespace mistvale::tools;
    if (argc != 3) {
        std::fprintf(stderr, "usage: mistvale-write-presets FOLDER PLUGIN_FILE\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::string error;
        const auto library = PluginLibrary::load(argv[2], &error);
        if (!library) throw std::runtime_error(std::string(argv[2]) + ": " + error);
        std::filesystem::create_directories(folder);
        for (const FactoryPreset& preset : kFactoryPresets) {
            const auto effect = HostedEffect::open(*library, error);
            if (!effect) throw std::runtime_error(std::string(argv[2]) + ": " + error);
            const AEffect& record = effect->record();
            if (record.numParams != kParameterCount)
                throw std::runtime_error("the plug-in has " + std::to_string(record.numParams) + " parameters");
            for (int i = 0; i < kParameterCount; ++i) effect->setParameter(i, preset.values[i]);
            effect->setProgramName(preset.name);
            const std::vector<unsigned char> bytes = chunkPreset(record.uniqueID, record.version, record.numParams,
                                                                 effect->programName(), effect->chunk(true));
            const std::string path = (folder / (std::string(preset.name) + ".fxp")).string();
            if (!replaceFile(path, bytes.data(), bytes.size(), error)) throw std::runtime_error(error);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mistvale-write-presets: %s\n", e.what());
        return 1;
    }
}
