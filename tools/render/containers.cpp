#include "tools/render/containers.h"

#include <algorithm>
#include <cctype>
#include <sndfile.h>
#include <sstream>

namespace mistvale::tools {

namespace {

// Each container's limits, from the fields of the header libsndfile 1.2 writes:
//   wav, wavex   RIFF and data sizes, 32 bits without a sign; the rate 32 bits
//   rf64, w64, caf  64-bit sizes
//   aiff         FORM and SSND sizes, 32 bits with a sign; the rate an 80-bit float
//   au           the data size, 32 bits (0xFFFFFFFF on a pipe: "unknown")
//   raw          no header
//   flac         the rate in 20 bits of STREAMINFO and coded in every frame header: up to
//                65,535 Hz, or multiples of 10 Hz up to 655,350 Hz (see rateRefusal); its length
//                and checksum are written into STREAMINFO at the end, which on a pipe left 27
//                bytes of them after the audio, where decoders lose sync
//   ogg, opus    their codecs' rates (see rateRefusal)
//   mp3          the MPEG rates; its length and the encoder's delay go into a header frame at
//                the end, which a pipe would go without
//   avr          the length in frames, 32 bits, patched at the end (so not into a pipe)
//   ircam, pvf   no size at all: the samples run to the end of the file
//   mat4         the matrix's columns (the frames), a 32-bit signed count
//   mat5         a version 5 variable holds at most 2 GiB
//   mpc2k        the length in frames, 32 bits, patched at the end; the rate in 16 bits
//   nist         sample_count, a decimal integer that SPHERE readers hold in 32 bits
//   paf          no size field, but a header libsndfile cannot write into a pipe
//   voc          one data block whose size has 3 bytes and counts all the file holds after the
//                26-byte file header and the block's 4-byte head (its format, then the samples)
// Sound Designer II is left out: libsndfile writes it only by file name, with a resource fork.
// HTK, IFF, SDS, WVE and XI hold mono only.
constexpr std::uint64_t kVocLimit = 26 + 4 + 0xFFFFFFu;

constexpr Container kContainers[] = {
    {"wav", "wav wave", "WAV", SF_FORMAT_WAV, 0, kRiffLimit, 0, false},
    {"wavex", "wav", "extensible WAV", SF_FORMAT_WAVEX, 0, kRiffLimit, 0, false},
    {"rf64", "rf64", "RF64", SF_FORMAT_RF64, 0, 0, 0, false},
    {"w64", "w64", "Wave64", SF_FORMAT_W64, 0, 0, 0, false},
    {"aiff", "aiff aif aifc", "AIFF", SF_FORMAT_AIFF, 0, kSigned32Limit, 0, false},
    {"caf", "caf", "CAF", SF_FORMAT_CAF, 0, 0, 0, false},
    {"au", "au snd", "AU", SF_FORMAT_AU, 0, kSigned32Limit, 0, true},
    {"raw", "raw", "headerless", SF_FORMAT_RAW, 0, 0, 0, true},
    {"flac", "flac", "FLAC", SF_FORMAT_FLAC, 0, 0, 0, false},
    {"ogg", "ogg oga", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, 0, 0, true},
    {"opus", "opus", "Ogg Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, 0, 0, true},
    {"mp3", "mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, 0, 0, false},
    {"avr", "avr", "AVR", SF_FORMAT_AVR, 0, 0, kSigned32Limit, false},
    {"ircam", "sf ircam", "IRCAM", SF_FORMAT_IRCAM, 0, 0, 0, true},
    {"mat4", "mat4", "MAT4", SF_FORMAT_MAT4, 0, 0, kSigned32Limit, false},
    {"mat5", "mat mat5", "MAT5", SF_FORMAT_MAT5, 0, kSigned32Limit, 0, false},
    {"mpc2k", "mpc", "MPC 2000", SF_FORMAT_MPC2K, 0, 0, kSigned32Limit, false},
    {"nist", "nist sph", "NIST Sphere", SF_FORMAT_NIST, 0, 0, kSigned32Limit, false},
    {"paf", "paf", "PARIS", SF_FORMAT_PAF, 0, 0, 0, false},
    {"pvf", "pvf", "PVF", SF_FORMAT_PVF, 0, 0, 0, true},
    {"voc", "voc", "VOC", SF_FORMAT_VOC, 0, kVocLimit, 0, false},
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
    case SampleFormat::pcm8: return "8-bit";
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

// Our plain WAV holds what libsndfile's does.
bool containerHolds(const Container& container, int sub)
{
    return holds(container.major | sub);
}

int bitsOf(int sub)
{
    switch (sub) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

int bytesOf(int sub)
{
    switch (sub) {
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return bitsOf(sub) / 8;
    }
}

const char* kNoLimit = "w64, rf64 and caf have no limit";

}  // namespace

bool parseSampleFormat(const std::string& text, SampleFormat& format)
{
    if (text == "8")
        format = SampleFormat::pcm8;
    else if (text == "16")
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

bool parseDither(const std::string& text, Dither& dither)
{
    if (text == "none")
        dither = Dither::none;
    else if (text == "tpdf")
        dither = Dither::tpdf;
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

std::string extensionOf(const std::string& name)
{
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(name.substr(dot + 1));
}

const Container* containerOfName(const std::string& name)
{
    const std::string ext = extensionOf(name);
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

const Container* containersBegin()
{
    return std::begin(kContainers);
}

const Container* containersEnd()
{
    return std::end(kContainers);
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
    // A FLAC frame header codes the rate in Hz up to 65,535, above that only in tens of Hz.
    if (container.major == SF_FORMAT_FLAC && rate > 65535 && (rate % 10 != 0 || rate > 655350))
        return "FLAC takes up to 65535 Hz, or multiples of 10 Hz up to 655350 Hz, not " + hz;
    if (container.major == SF_FORMAT_MPC2K && rate > 65535)
        return "the MPC 2000 container holds rates up to 65535 Hz (16 bits), not " + hz;
    return "";
}

OutputFormat outputFormat(const Container& container, SampleFormat format, Dither dither, int channels,
                          std::uint64_t testLimit, std::string& error)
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
        case SampleFormat::pcm8:
            sub = containerHolds(container, SF_FORMAT_PCM_S8) ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8;
            break;
        case SampleFormat::pcm16: sub = SF_FORMAT_PCM_16; break;
        case SampleFormat::pcm24: sub = SF_FORMAT_PCM_24; break;
        case SampleFormat::pcm32: sub = SF_FORMAT_PCM_32; break;
        case SampleFormat::float32: sub = SF_FORMAT_FLOAT; break;
        case SampleFormat::float64: sub = SF_FORMAT_DOUBLE; break;
        case SampleFormat::automatic:
            for (int candidate : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16}) {
                if (containerHolds(container, candidate)) {
                    sub = candidate;
                    break;
                }
            }
            break;
        }
    }
    if (!sub || !containerHolds(container, sub)) {
        error = std::string("the ") + container.name + " container cannot hold " + formatName(format) + " samples";
        return out;
    }
    const int bits = container.codec ? 0 : bitsOf(sub);
    if (dither == Dither::tpdf && bits == 0) {
        error = std::string("--dither tpdf is for integer samples; ") + container.name + " outputs here get " +
                (container.codec ? "their codec's" : "float") + " samples";
        return out;
    }
    out.container = &container;
    out.fileFormat = container.major | sub;
    out.integerBits = bits;
    out.dither = dither == Dither::tpdf || (dither == Dither::automatic && (bits == 8 || bits == 16));
    out.channels = channels;
    out.bytesPerFrame = container.codec ? 0 : channels * bytesOf(sub);
    out.sizeLimit = container.byteLimit;
    // A count of frames, as bytes of samples: a few frames fewer than the field holds, never more.
    if (container.frameLimit) out.sizeLimit = container.frameLimit * static_cast<std::uint64_t>(out.bytesPerFrame);
    if (testLimit && out.sizeLimit) out.sizeLimit = std::min(out.sizeLimit, testLimit);
    out.limitHint = container.major == SF_FORMAT_WAV ? "--type rf64 for more" : kNoLimit;
    return out;
}

OutputFormat settleLength(const OutputFormat& format, std::uint64_t boundFrames, std::uint64_t testLimit)
{
    if ((format.fileFormat & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV || boundFrames == 0) return format;
    // The largest header the tool writes: RIFF, fmt with its extension, fact, the metadata strings
    // (each at most 1 KiB) and the data chunk's head.
    constexpr std::uint64_t kLargestHeader = 12 + 26 + 12 + 12 + 10 * (8 + 1024) + 8;
    const std::uint64_t bound = kLargestHeader + boundFrames * static_cast<std::uint64_t>(format.bytesPerFrame);
    const std::uint64_t limit = testLimit ? std::min(kRiffLimit, testLimit) : kRiffLimit;
    if (bound <= limit) return format;
    OutputFormat rf64 = format;
    rf64.fileFormat = SF_FORMAT_RF64 | (format.fileFormat & SF_FORMAT_SUBMASK);
    rf64.sizeLimit = 0;
    return rf64;
}

std::string lengthRefusal(const OutputFormat& format, std::uint64_t frames)
{
    if (!format.sizeLimit || !format.bytesPerFrame) return "";
    if (frames * static_cast<std::uint64_t>(format.bytesPerFrame) <= format.sizeLimit) return "";
    return "its " + std::to_string(frames) + " frames are more than the " + std::to_string(format.sizeLimit) +
           " bytes that the " + format.container->name + " container can describe (" + format.limitHint + ")";
}

}  // namespace mistvale::tools
