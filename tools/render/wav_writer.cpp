/*
 * Writes a WAV file to a descriptor in one forward pass, then goes back to fill in the sizes. The
 * first write of samples, or finish when there was none, puts out the header with zeros for the
 * sizes and notes where they stand. All bytes but the patches go through put, whose running count
 * gives finish the sizes. The noted offsets count from the header's start, so the file must begin
 * there, and patching needs a descriptor that can seek.
 */
#include "tools/render/wav_writer.h"

#include "files/pending_file.h"

#include <cerrno>
#include <cstring>
#include <sndfile.h>
#include <unistd.h>

namespace mistvale::tools {

namespace {

// Lowest byte first, whatever the machine's byte order: 44100 in 4 bytes is 44 AC 00 00 in hex.
// Higher bits that do not fit are dropped.
void putLittle(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Copies exactly four characters, so `id` must have at least that many.
void putId(std::vector<unsigned char>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

// The INFO ids libsndfile reads back as its strings (it has none for the licence).
const char* infoId(int string)
{
    switch (string) {
    case SF_STR_TITLE: return "INAM";
    case SF_STR_COPYRIGHT: return "ICOP";
    case SF_STR_SOFTWARE: return "ISFT";
    case SF_STR_ARTIST: return "IART";
    case SF_STR_COMMENT: return "ICMT";
    case SF_STR_DATE: return "ICRD";
    case SF_STR_ALBUM: return "IPRD";
    case SF_STR_TRACKNUMBER: return "ITRK";
    case SF_STR_GENRE: return "IGNR";
    default: return nullptr;
    }
}

}  // namespace

WavWriter::WavWriter(int fd, int sampleRate, int channels, int integerBits, int floatBytes,
                     const std::vector<std::pair<int, std::string>>& strings, std::uint64_t sizeLimit)
    : fd(fd), rate(sampleRate), channels(channels), bits(integerBits), floatBytes(floatBytes), strings(strings),
      sizeLimit(sizeLimit)
{
}

bool WavWriter::put(const unsigned char* bytes, std::size_t size)
{
    // Checked before writing, so a block that would pass the limit is left out whole; a limit of 0
    // means none. `limitReached` tells this failure from one of the write itself.
    if (sizeLimit && written + size > sizeLimit) {
        limitReached = true;
        return false;
    }
    if (!files::writeAll(fd, bytes, size)) return false;
    written += size;
    return true;
}

bool WavWriter::writeHeader()
{
    headerWritten = true;
    // No integer bits selects floating point, with `floatBytes` for the sample's size.
    const bool isFloat = bits == 0;
    const int sampleBytes = isFloat ? floatBytes : bits / 8;
    // Bytes in one frame: 24-bit stereo has 2 * 3 = 6, which at 48000 Hz makes 288000 bytes a
    // second below.
    const int blockAlign = channels * sampleBytes;
    std::vector<unsigned char> h;
    putId(h, "RIFF");
    putLittle(h, 0, 4);  // patched at the end
    putId(h, "WAVE");
    putId(h, "fmt ");
    // Format 3 is floating point and 1 is integer PCM. The float form has 2 more bytes for the
    // extension's size, and a fact chunk with the frame count.
    putLittle(h, isFloat ? 18 : 16, 4);
    putLittle(h, isFloat ? 3 : 1, 2);
    putLittle(h, static_cast<std::uint64_t>(channels), 2);
    putLittle(h, static_cast<std::uint32_t>(rate), 4);
    putLittle(h, static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(blockAlign), 4);
    putLittle(h, static_cast<std::uint64_t>(blockAlign), 2);
    putLittle(h, static_cast<std::uint64_t>(8 * sampleBytes), 2);
    if (isFloat) {
        putLittle(h, 0, 2);  // cbSize: no extension
        putId(h, "fact");
        putLittle(h, 4, 4);
        // The offset of the count's field, here 12 + 26 + 8 = 46. finish takes a nonzero offset as
        // the sign that there is a fact chunk to patch.
        factAt = h.size();
        putLittle(h, 0, 4);  // the frames, patched at the end
    }
    std::vector<unsigned char> info;
    for (const auto& [string, text] : strings) {
        const char* id = infoId(string);
        if (!id || text.empty()) continue;
        putId(info, id);
        // The size counts the closing zero but not the padding that brings the next entry to an
        // even offset: "abcd" has size 5 and takes 6 bytes, "abc" has size 4 and takes 4.
        putLittle(info, text.size() + 1, 4);
        info.insert(info.end(), text.begin(), text.end());
        info.push_back(0);
        if ((text.size() + 1) & 1) info.push_back(0);
    }
    if (!info.empty()) {
        putId(h, "LIST");
        // The 4 is for the INFO id, which belongs to the list's contents.
        putLittle(h, 4 + info.size(), 4);
        putId(h, "INFO");
        h.insert(h.end(), info.begin(), info.end());
    }
    putId(h, "data");
    // The offset of the size field, not of the samples, which start 4 bytes on. Integer samples
    // without strings give 40.
    dataAt = h.size();
    putLittle(h, 0, 4);  // patched at the end
    return put(h.data(), h.size());
}

bool WavWriter::writeIntegers(const std::int32_t* samples, std::size_t count)
{
    if (!headerWritten && !writeHeader()) return false;
    const int sampleBytes = bits / 8;
    buffer.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(channels) * count; ++i) {
        // 8-bit WAV samples have no sign: 128 is silence.
        const std::int64_t value = bits == 8 ? samples[i] + 128 : samples[i];
        // The conversion to unsigned keeps the two's complement bits, so the low bytes are right
        // for negative samples too: -2 in 24 bits becomes FE FF FF.
        putLittle(buffer, static_cast<std::uint64_t>(value), sampleBytes);
    }
    if (!put(buffer.data(), buffer.size())) return false;
    frames += count;
    return true;
}

// `count` is in frames, so `samples` holds `channels` interleaved values for each. The bits are
// copied out as an integer because putLittle shifts whole numbers; converting the value instead
// would lose the fraction.
bool WavWriter::writeFloats(const double* samples, std::size_t count)
{
    if (!headerWritten && !writeHeader()) return false;
    buffer.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(channels) * count; ++i) {
        if (floatBytes == 4) {
            const float f = static_cast<float>(samples[i]);
            std::uint32_t bitsOfFloat;
            std::memcpy(&bitsOfFloat, &f, sizeof f);
            putLittle(buffer, bitsOfFloat, 4);
        } else {
            std::uint64_t bitsOfDouble;
            std::memcpy(&bitsOfDouble, &samples[i], sizeof bitsOfDouble);
            putLittle(buffer, bitsOfDouble, 8);
        }
    }
    if (!put(buffer.data(), buffer.size())) return false;
    frames += count;
    return true;
}

bool WavWriter::patch(std::uint64_t at, std::uint32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    // pwrite leaves the descriptor's position alone, so the end of the file stays the place for
    // further writes.
    const ssize_t n = pwrite(fd, bytes, sizeof bytes, static_cast<off_t>(at));
    if (n == static_cast<ssize_t>(sizeof bytes)) return true;
    // A short write sets no errno, so one is given for the caller's message.
    if (n >= 0) errno = EIO;
    return false;
}

bool WavWriter::finish()
{
    // Without any samples the file still gets its header, with a data size of 0.
    if (!headerWritten && !writeHeader()) return false;
    // With the size field at 40 and 100 frames of 16-bit stereo, 444 bytes are written: the data
    // size is 444 - 40 - 4 = 400, and the RIFF size, which leaves out its own first 8 bytes, is
    // 436.
    const std::uint64_t dataBytes = written - dataAt - 4;
    return patch(4, static_cast<std::uint32_t>(written - 8)) && patch(dataAt, static_cast<std::uint32_t>(dataBytes)) &&
           (!factAt || patch(factAt, static_cast<std::uint32_t>(frames)));
}

}  // namespace mistvale::tools
