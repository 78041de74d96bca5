/*
 * Converts between RIFF/WAVE bytes and two vectors of doubles, holding the whole file in memory in
 * both directions. readWav first walks the chunks to find the format and the sample bytes, and
 * decodes only once both are checked. writeWav builds the header and samples in one byte vector
 * and writes it in a single call. Integers pass through le and put, which work byte by byte and so
 * do not depend on the machine's byte order.
 */
#include "tools/wav_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Takes at most 4 bytes, the width of the result; the bytes 0x34, 0x12 give 0x1234.
std::uint32_t le(const unsigned char* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

void put(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Expects a format and width that readWav has accepted. Float samples keep their value, even
// beyond 1; PCM is scaled to [-1, 1).
double decode(const unsigned char* p, std::uint16_t format, int bits)
{
    if (format == kFormatFloat && bits == 32) {
        float f;
        std::uint32_t u = le(p, 4);
        std::memcpy(&f, &u, 4);
        return f;
    }
    if (format == kFormatFloat && bits == 64) {
        const std::uint64_t u = le(p, 4) | (static_cast<std::uint64_t>(le(p + 4, 4)) << 32);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    const int bytes = bits / 8;
    // With the sign bit on top, one divisor serves every PCM width: the 16-bit 0x4000 becomes
    // 0x40000000, which is 0.5.
    std::uint32_t u = le(p, bytes) << (32 - bits);  // sign bit to the top
    std::int32_t s;
    std::memcpy(&s, &u, 4);
    return s / 2147483648.0;
}

}  // namespace

bool readWav(const std::string& path, StereoAudio& audio, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        error = path + " is not a RIFF/WAVE file";
        return false;
    }
    std::uint16_t format = 0, channels = 0, bits = 0;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;
    for (std::size_t at = 12; at + 8 <= data.size();) {
        const std::size_t size = le(&data[at + 4], 4);
        const std::size_t body = at + 8;
        // Compared with the bytes that remain, so no sum can overflow. A chunk claiming more than
        // the file holds ends the walk and is not used.
        if (size > data.size() - body) break;
        if (std::memcmp(&data[at], "fmt ", 4) == 0 && size >= 16) {
            format = static_cast<std::uint16_t>(le(&data[body], 2));
            channels = static_cast<std::uint16_t>(le(&data[body + 2], 2));
            // Stored before the format is checked, so a failed read can still have changed the
            // sample rate.
            audio.sampleRate = le(&data[body + 4], 4);
            bits = static_cast<std::uint16_t>(le(&data[body + 14], 2));
            // The extensible form keeps the actual format code in the first two bytes of its
            // subformat field, at offset 24.
            if (format == kFormatExtensible && size >= 26) format = static_cast<std::uint16_t>(le(&data[body + 24], 2));
        } else if (std::memcmp(&data[at], "data", 4) == 0) {
            // Only noted here, so a format chunk that follows the data still applies.
            samples = &data[body];
            sampleBytes = size;
        }
        // Chunks are padded to an even length, which the size leaves out: a chunk of 5 bytes takes
        // up 6.
        at = body + size + (size & 1);
    }
    const bool pcm = format == kFormatPcm && (bits == 16 || bits == 24 || bits == 32);
    const bool ieee = format == kFormatFloat && (bits == 32 || bits == 64);
    if (!samples || (channels != 1 && channels != 2) || !(pcm || ieee)) {
        error = path + ": only 16/24/32-bit PCM or 32/64-bit float, mono or stereo, is read";
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * bits / 8;
    // Bytes that do not fill a last frame are dropped: 10 bytes of 16-bit stereo, at 4 a frame,
    // give 2 frames.
    const std::size_t frames = sampleBytes / frameBytes;
    audio.left.resize(frames);
    audio.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const unsigned char* frame = samples + i * frameBytes;
        audio.left[i] = decode(frame, format, bits);
        // A mono file fills both channels with the same samples.
        audio.right[i] = channels == 2 ? decode(frame + bits / 8, format, bits) : audio.left[i];
    }
    return true;
}

bool writeWav(const std::string& path, const StereoAudio& audio, int bitsPerSample, std::string& error)
{
    // The left channel sets the length, so the right one must hold at least as many samples.
    const std::size_t frames = audio.left.size();
    const std::uint32_t bytesPerFrame = 2u * static_cast<std::uint32_t>(bitsPerSample) / 8u;
    const auto rate = static_cast<std::uint32_t>(audio.sampleRate);
    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // 36 counts what follows this field before the samples: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data header. Ten 32-bit frames of 8 bytes give 116.
    put(out, 36 + frames * bytesPerFrame, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(out, 16, 4);
    put(out, kFormatFloat, 2);
    put(out, 2, 2);
    put(out, rate, 4);
    put(out, static_cast<std::uint64_t>(rate) * bytesPerFrame, 4);
    put(out, bytesPerFrame, 2);
    put(out, static_cast<std::uint64_t>(bitsPerSample), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(out, frames * bytesPerFrame, 4);
    for (std::size_t i = 0; i < frames; ++i) {
        for (double sample : {audio.left[i], audio.right[i]}) {
            if (bitsPerSample == 64) {
                std::uint64_t u;
                std::memcpy(&u, &sample, 8);
                put(out, u, 8);
            } else {
                const float f = static_cast<float>(sample);
                std::uint32_t u;
                std::memcpy(&u, &f, 4);
                put(out, u, 4);
            }
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // check covers both.
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
