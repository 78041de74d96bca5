#include "tools/render/containers.h"

#include <algorithm>
#include <cctype>
#include <sndfile.h>
#include <sstream>

namespace {

// Sound Designer II is left out: libsndfile writes it only by file name, with a resource fork.
// HTK, IFF, SDS, WVE and XI hold mono only.
constexpr Container kContainers[] = {
    {"wav", "wav wave", "WAV", SF_FORMAT_RF64, 0, 0, false},
    {"wavex", "wav", "extensible WAV", SF_FORMAT_WAVEX, 0, 0xFFFFFFFFu, false},
    {"rf64", "rf64", "RF64", SF_FORMAT_RF64, 0, 0, false},
    {"w64", "w64", "Wave64", SF_FORMAT_W64, 0, 0, false},
    {"aiff", "aiff aif aifc", "AIFF", SF_FORMAT_AIFF, 0, kSigned32Limit, false},
    {"caf", "caf", "CAF", SF_FORMAT_CAF, 0, 0, false},
    {"au", "au snd", "AU", SF_FORMAT_AU, 0, kSigned32Limit, true},
    {"raw", "raw", "headerless", SF_FORMAT_RAW, 0, 0, true},
    {"flac", "flac", "FLAC", SF_FORMAT_FLAC, 0, 0, true},
    {"ogg", "ogg oga", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, 0, true},
    {"opus", "opus", "Ogg Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, 0, true},
    {"mp3", "mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, 0, true},
    {"avr", "avr", "AVR", SF_FORMAT_AVR, 0, kSigned32Limit, true},
    {"ircam", "sf ircam", "IRCAM", SF_FORMAT_IRCAM, 0, kSigned32Limit, true},
    {"mat4", "mat4", "MAT4", SF_FORMAT_MAT4, 0, kSigned32Limit, false},
    {"mat5", "mat mat5", "MAT5", SF_FORMAT_MAT5, 0, kSigned32Limit, false},
    {"mpc2k", "mpc", "MPC 2000", SF_FORMAT_MPC2K, 0, kSigned32Limit, true},
    {"nist", "nist sph", "NIST Sphere", SF_FORMAT_NIST, 0, kSigned32Limit, false},
    {"paf", "paf", "PARIS", SF_FORMAT_PAF, 0, kSigned32Limit, true},
    {"pvf", "pvf", "PVF", SF_FORMAT_PVF, 0, kSigned32Limit, true},
    {"voc", "voc", "VOC", SF_FORMAT_VOC, 0, kSigned32Limit, false},
};

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool listed(const char* words, const std::string& word)
{
    std::istringstream in(words);
    std::string w;
    while (in >> w)
        if (w == word) return true;
    return false;
}

const char* formatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::pcm16: return "16-bit";
    case SampleFormat::pcm24: return "24-bit";
    case SampleFormat::pcm32: return "32-bit integer";
    case SampleFormat::float32: return "float";
    case SampleFormat::float64: return "double";
    default: return "automatic";
    }
}

bool holds(int fileFormat)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = fileFormat;
    return sf_format_check(&info) != 0;
}

}  // namespace

bool parseSampleFormat(const std::string& text, SampleFormat& format)
{
    if (text == "16")
        format = SampleFormat::pcm16;
    else if (text == "24")
        format = SampleFormat::pcm24;
    else if (text == "32")
        format = SampleFormat::pcm32;
    else if (text == "float")
        format = SampleFormat::float32;
    else if (text == "double")
        format = SampleFormat::float64;
    else
        return false;
    return true;
}

const Container* containerOfType(const std::string& type)
{
    const std::string t = lower(type);
    for (const Container& c : kContainers)
        if (t == c.type) return &c;
    return nullptr;
}

const Container* containerOfName(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    const std::string ext = lower(name.substr(dot + 1));
    if (ext.empty()) return nullptr;
    for (const Container& c : kContainers)
        if (c.major != SF_FORMAT_WAVEX && listed(c.extensions, ext)) return &c;
    return nullptr;
}

std::string containerTypes()
{
    std::string all;
    for (const Container& c : kContainers) all += (all.empty() ? "" : " ") + std::string(c.type);
    return all;
}

std::string outputExtension(const Container& container)
{
    std::istringstream in(container.extensions);
    std::string first;
    in >> first;
    return first;
}

std::string rateRefusal(const Container& container, int rate)
{
    auto among = [rate](std::initializer_list<int> rates) {
        return std::find(rates.begin(), rates.end(), rate) != rates.end();
    };
    const std::string hz = std::to_string(rate) + " Hz";
    if (container.codec == SF_FORMAT_OPUS && !among({8000, 12000, 16000, 24000, 48000}))
        return "Opus takes 8, 12, 16, 24 or 48 kHz, not " + hz;
    if (container.codec == SF_FORMAT_MPEG_LAYER_III &&
        !among({8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}))
        return "MP3 takes 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48 kHz, not " + hz;
    // libvorbis sets up no encoder above 200 kHz (measured with Debian's libvorbis 1.3.7).
    if (container.codec == SF_FORMAT_VORBIS && rate > 200000) return "Vorbis takes at most 200 kHz, not " + hz;
    return "";
}

OutputFormat outputFormat(const Container& container, SampleFormat format, std::uint64_t testLimit, std::string& error)
{
    OutputFormat out;
    int sub = 0;
    if (container.codec) {
        if (format != SampleFormat::automatic) {
            error = std::string(container.name) + " files hold their codec's samples, not " + formatName(format) +
                    " ones: leave out --bits";
            return out;
        }
        sub = container.codec;
    } else {
        switch (format) {
        case SampleFormat::pcm16: sub = SF_FORMAT_PCM_16; break;
        case SampleFormat::pcm24: sub = SF_FORMAT_PCM_24; break;
        case SampleFormat::pcm32: sub = SF_FORMAT_PCM_32; break;
        case SampleFormat::float32: sub = SF_FORMAT_FLOAT; break;
        case SampleFormat::float64: sub = SF_FORMAT_DOUBLE; break;
        case SampleFormat::automatic:
            for (int candidate : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16}) {
                if (holds(container.major | candidate)) {
                    sub = candidate;
                    break;
                }
            }
            break;
        }
    }
    if (!sub || !holds(container.major | sub)) {
        error = std::string("the ") + container.name + " container cannot hold " + formatName(format) + " samples";
        return out;
    }
    out.container = &container;
    out.fileFormat = container.major | sub;
    out.clips = !container.codec && sub != SF_FORMAT_FLOAT && sub != SF_FORMAT_DOUBLE;
    out.sizeLimit = container.sizeLimit;
    if (testLimit && out.sizeLimit) out.sizeLimit = std::min(out.sizeLimit, testLimit);
    return out;
}
