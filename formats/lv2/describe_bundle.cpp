// Writes the bundle's Turtle files, manifest.ttl, mistvale.ttl and presets.ttl, from the
// parameter table, the port layout the plug-in itself is built from and the factory presets.
// Run by the build:
//   mistvale-lv2-describe BUNDLE_DIR BINARY_FILE_NAME
// Each file is written beside its final name and renamed into place once complete.
#include "dsp/parameters.h"
#include "files/pending_file.h"
#include "formats/lv2/plugin_description.h"
#include "product/factory_presets.h"
#include "product/identity.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace mistvale::formats::lv2 {

namespace {

// A Turtle string literal; the table's texts are plain printable ASCII, anything else is refused.
std::string quoted(const std::string& text)
{
    // Escaping happens character by character between the two quote marks, so a"b comes out as
    // "a\"b".
    std::string out = "\"";
    for (char c : text) {
        // Bytes from 0x80 up are negative where char is signed and fail the first test; where it
        // is unsigned they fail the second. Line breaks and tabs are refused as well, which leaves
        // the quote and the backslash as the only characters that need an escape.
        if (c < 0x20 || c > 0x7e) throw std::runtime_error("text not plain ASCII: " + text);
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The shortest digits that read back as the same float, always with a point so that Turtle
// takes it as a decimal rather than an integer.
std::string decimal(float value)
{
    // NaN and the infinities have no form as a Turtle decimal, so they stop the build step here.
    if (!std::isfinite(value)) throw std::runtime_error("non-finite value in the parameter table");
    char digits[64];
    // to_chars writes no terminating zero; the text ends at result.ptr.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    // 1.0f prints as "1" and becomes "1.0", while "0.5" stays as it is. A text with an exponent,
    // such as "1e-05", is already a valid Turtle number and must not get a suffix.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// LV2 symbols are C identifiers, unique within the plug-in.
std::string symbol(const char* text, std::set<std::string>& seen)
{
    // The caller owns `seen` and passes the same set for each port of the plug-in, so a clash
    // between an audio port and a parameter is found too.
    const std::string s = text;
    // The cast to unsigned char matters: the <cctype> functions are undefined for negative values.
    bool valid = !s.empty() && !std::isdigit(static_cast<unsigned char>(s[0]));
    for (char c : s) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!valid) throw std::runtime_error("not a valid port symbol: " + s);
    // insert reports false in `second` when the symbol is already in the set.
    if (!seen.insert(s).second) throw std::runtime_error("port symbol used twice: " + s);
    return quoted(s);
}

const char* const kManifestPrefixes = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                                      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
const char* const kPresetPrefixes = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
const char* const kDescriptionPrefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                         "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                         "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                                         "@prefix pg:   <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";

// The project's licence (the LICENSE file at the top of the source tree), as DOAP names it.
const char* const kLicenseUri = "http://opensource.org/licenses/MIT";

// LV2 versions a plug-in by a minor and a micro number under one URI, and reads an odd one of
// either, or a minor version of 0, as a development build that hosts may hide. So every release
// maps to even numbers, the major version kept in the minor one so that a later release always
// counts as newer: 1.0.0 is 200.0, 1.2.3 would be 204.6.
constexpr int kLv2MinorVersion = 2 * (100 * kProductVersion.major + kProductVersion.minor);
constexpr int kLv2MicroVersion = 2 * kProductVersion.patch;
static_assert(kProductVersion.major >= 1 && kProductVersion.minor >= 0 && kProductVersion.minor < 100 &&
                  kProductVersion.patch >= 0,
              "the version must map to a stable LV2 version that orders as the releases do");

// A factory preset's URI: the plug-in's, then its name in lower case.
std::string presetUri(const FactoryPreset& preset)
{
    std::string name;
    for (const char* c = preset.name; *c; ++c) {
        // Letters and digits need no escaping between angle brackets, so the name can be appended
        // as it is. A preset called "Hall" would get the plug-in's URI followed by ":preset:hall".
        if (!std::isalnum(static_cast<unsigned char>(*c))) throw std::runtime_error("not a one-word preset name");
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return std::string(kPluginUri) + ":preset:" + name;
}

// `binary` goes between angle brackets unescaped, so the caller must already have refused
// characters that would break the reference, as main does.
std::string manifest(const std::string& binary)
{
    std::ostringstream out;
    out << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << kManifestPrefixes << '<' << kPluginUri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary <" << binary << "> ;\n"
        << "\trdfs:seeAlso <mistvale.ttl> .\n";
    // Hosts find the presets from the manifest; their values are in presets.ttl.
    for (const FactoryPreset& preset : kFactoryPresets)
        out << "\n<" << presetUri(preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
            << "\trdfs:label " << quoted(preset.name) << " ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";
    return out.str();
}

// Uses the same presetUri as manifest(), so both files speak of the same subjects; a host that
// follows rdfs:seeAlso from the manifest finds the values here.
std::string presetDescriptions()
{
    std::ostringstream out;
    out << kPresetPrefixes;
    for (const FactoryPreset& preset : kFactoryPresets) {
        out << '<' << presetUri(preset) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << kPluginUri << "> ;\n"
            << "\trdfs:label " << quoted(preset.name) << " ;\n"
            << "\trdfs:comment " << quoted(preset.description) << " ;\n"
            << "\tlv2:port ";
        // Pairs values[i] with the symbol of kParameters[i]: a preset's values must stand in table
        // order. The symbols go through quoted() rather than symbol(), because each one recurs in
        // every preset and would be rejected as a duplicate.
        for (int i = 0; i < kParameterCount; ++i)
            out << (i ? " , " : "") << "[\n"
                << "\t\tlv2:symbol " << quoted(kParameters[i].symbol) << " ;\n"
                << "\t\tpset:value " << decimal(preset.values[i]) << "\n"
                << "\t]";
        out << " .\n\n";
    }
    return out.str();
}

// A port group's URI: the plug-in's, then the group's symbol.
std::string groupUri(const PortGroupInfo& group)
{
    return std::string(kPluginUri) + ":group:" + group.symbol;
}

std::string groupDescription(const PortGroupInfo& group, std::set<std::string>& groupSymbols)
{
    std::ostringstream out;
    out << '<' << groupUri(group) << ">\n"
        << "\ta " << (group.isInput ? "pg:InputGroup" : "pg:OutputGroup") << " , pg:StereoGroup ;\n";
    if (!group.isInput) out << "\tpg:source <" << groupUri(kInputGroup) << "> ;\n";
    out << "\tlv2:symbol " << symbol(group.symbol, groupSymbols) << " ;\n"
        << "\tlv2:name " << quoted(group.name) << " .\n\n";
    return out.str();
}

std::string pluginDescription()
{
    std::set<std::string> symbols, groupSymbols;
    std::ostringstream out;
    out << kDescriptionPrefixes << groupDescription(kInputGroup, groupSymbols)
        << groupDescription(kOutputGroup, groupSymbols);
    // Also a doap:Project, the class the DOAP schema gives the subject of doap:maintainer.
    out << '<' << kPluginUri << ">\n"
        << "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted(kEffectName) << " ;\n"
        << "\trdfs:comment " << quoted(kPluginComment) << " ;\n"
        << "\tdoap:license <" << kLicenseUri << "> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Organization ;\n"
        << "\t\tfoaf:name " << quoted(kVendorName) << "\n"
        << "\t] ;\n"
        << "\tlv2:minorVersion " << kLv2MinorVersion << " ;\n"
        << "\tlv2:microVersion " << kLv2MicroVersion << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
        << "\tpg:mainInput <" << groupUri(kInputGroup) << "> ;\n"
        << "\tpg:mainOutput <" << groupUri(kOutputGroup) << "> ;\n"
        << "\tlv2:port ";
    std::uint32_t index = 0;
    for (const AudioPortInfo& port : kAudioPorts) {
        if (index) out << " , ";
        out << "[\n"
            << "\t\ta lv2:AudioPort , " << (port.isInput ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
            << "\t\tlv2:index " << index++ << " ;\n"
            << "\t\tlv2:symbol " << symbol(port.symbol, symbols) << " ;\n"
            << "\t\tlv2:name " << quoted(port.name) << " ;\n"
            << "\t\trdfs:comment " << quoted(port.comment) << " ;\n"
            << "\t\tpg:group <" << groupUri(port.isInput ? kInputGroup : kOutputGroup) << "> ;\n"
            << "\t\tlv2:designation " << (port.isLeft ? "pg:left" : "pg:right") << "\n"
            << "\t]";
    }
    for (const Parameter& parameter : kParameters) {
        out << " , [\n"
            << "\t\ta lv2:ControlPort , lv2:InputPort ;\n"
            << "\t\tlv2:index " << index++ << " ;\n"
            << "\t\tlv2:symbol " << symbol(parameter.symbol, symbols) << " ;\n"
            << "\t\tlv2:name " << quoted(parameter.name) << " ;\n"
            << "\t\trdfs:comment " << quoted(kControlComments[indexOf(parameter.id)].comment) << " ;\n"
            << "\t\tlv2:default " << decimal(parameter.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << decimal(parameter.minimum) << " ;\n"
            << "\t\tlv2:maximum " << decimal(parameter.maximum) << "\n"
            << "\t]";
    }
    out << " .\n";
    if (index != kPortCount) throw std::runtime_error("port layout and port count disagree");
    return out.str();
}

}  // namespace

}  // namespace mistvale::formats::lv2

int main(int argc, char** argv)
{
    using namespace mistvale::files;
    using namespace mistvale::formats::lv2;
    if (argc != 3 || !*argv[2]) {
        std::fprintf(stderr, "usage: mistvale-lv2-describe BUNDLE_DIR BINARY_FILE_NAME\n");
        return 2;
    }
    try {
        const std::filesystem::path bundle = argv[1];
        const std::string binary = argv[2];
        if (binary.find_first_of("/<>\"{}|\\^` ") != std::string::npos)
            throw std::runtime_error("not a plain file name: " + binary);
        std::filesystem::create_directories(bundle);
        const std::pair<const char*, std::string> files[] = {
            {"mistvale.ttl", pluginDescription()},
            {"presets.ttl", presetDescriptions()},
            {"manifest.ttl", manifest(binary)},
        };
        for (const auto& [name, content] : files) {
            std::string error;
            if (!replaceFile((bundle / name).string(), content.data(), content.size(), error))
                throw std::runtime_error(error);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mistvale-lv2-describe: %s\n", e.what());
        return 1;
    }
}
