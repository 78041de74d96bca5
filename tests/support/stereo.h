// Stereo audio as the tests hold it, the signals they feed the plug-in, and how they compare and
// measure what comes out.
#pragma once

#include "tests/support/seeded_random.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace mistvale::tests {

// Both channels must stay the same length, since frames() looks at the left one only. A new object
// is silent, and equality compares sample values, so -0 equals 0 and a NaN makes two objects
// differ.
template <typename Sample>
struct Stereo {
    std::vector<Sample> left, right;
    explicit Stereo(std::size_t frames = 0) : left(frames), right(frames) {}
    std::size_t frames() const { return left.size(); }
    bool operator==(const Stereo& other) const { return left == other.left && right == other.right; }
};

// Silence except for the first frame, which by default sounds on the left only; with zero frames
// the result is empty.
template <typename Sample>
Stereo<Sample> impulse(std::size_t frames, double left = 1.0, double right = 0.0)
{
    Stereo<Sample> s(frames);
    if (frames) {
        s.left[0] = static_cast<Sample>(left);
        s.right[0] = static_cast<Sample>(right);
    }
    return s;
}

// Uniform noise of the given level from the tests' generator, left and right in turn.
template <typename Sample>
Stereo<Sample> noise(std::size_t frames, std::uint32_t seed = 1, double level = 0.5)
{
    Stereo<Sample> s(frames);
    SeededRandom random(seed);
    for (std::size_t i = 0; i < frames; ++i) {
        // Each frame takes two draws, left first, so a shorter signal from the same seed and level
        // is the beginning of a longer one.
        s.left[i] = static_cast<Sample>(level * random.uniform());
        s.right[i] = static_cast<Sample>(level * random.uniform());
    }
    return s;
}

// Copies the frames from `begin` up to but not including `end`: 2 and 5 give frames 2, 3 and 4.
// Needs begin <= end <= s.frames(), which is not checked.
template <typename Sample>
Stereo<Sample> slice(const Stereo<Sample>& s, std::size_t begin, std::size_t end)
{
    Stereo<Sample> part;
    part.left.assign(s.left.begin() + begin, s.left.begin() + end);
    part.right.assign(s.right.begin() + begin, s.right.begin() + end);
    return part;
}

// `part` must be a different object from `to`, because a vector cannot insert a range of its own
// elements.
template <typename Sample>
void append(Stereo<Sample>& to, const Stereo<Sample>& part)
{
    to.left.insert(to.left.end(), part.left.begin(), part.left.end());
    to.right.insert(to.right.end(), part.right.begin(), part.right.end());
}

// Noise, then silence in which the tail rings and the input guard draws on the noise states.
template <typename Sample>
Stereo<Sample> noiseThenSilence(std::size_t noiseFrames, std::size_t silentFrames, std::uint32_t seed)
{
    Stereo<Sample> s = noise<Sample>(noiseFrames, seed);
    append(s, Stereo<Sample>(silentFrames));
    return s;
}

// Equal to the bit, NaNs included.
template <typename Sample>
bool sameBits(const Stereo<Sample>& a, const Stereo<Sample>& b)
{
    return a.frames() == b.frames() && std::memcmp(a.left.data(), b.left.data(), a.frames() * sizeof(Sample)) == 0 &&
           std::memcmp(a.right.data(), b.right.data(), a.frames() * sizeof(Sample)) == 0;
}

// The sum of both channels' squared samples, from frame `from` on.
template <typename Sample>
double energy(const Stereo<Sample>& s, std::size_t from = 0)
{
    double e = 0;
    for (std::size_t i = from; i < s.frames(); ++i)
        e += double(s.left[i]) * double(s.left[i]) + double(s.right[i]) * double(s.right[i]);
    return e;
}

// 64-bit FNV-1a over the samples' bytes: left channel, then right.
template <typename Sample>
std::uint64_t hashOf(const Stereo<Sample>& s)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* channel : {&s.left, &s.right}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(channel->data());
        // Works on bytes, so unlike == it tells -0 from 0 and gives equal NaN bits equal hashes.
        for (std::size_t i = 0; i < channel->size() * sizeof(Sample); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// An input block, an output block of its length, and the two channel-pointer arrays a processing
// call takes. It points into itself, so it is neither copied nor moved.
template <typename Sample>
struct BlockBuffers {
    explicit BlockBuffers(Stereo<Sample> input)
        : in(std::move(input)),
          out(in.frames()), inputs{in.left.data(), in.right.data()}, outputs{out.left.data(), out.right.data()}
    {
    }
    BlockBuffers(const BlockBuffers&) = delete;
    BlockBuffers& operator=(const BlockBuffers&) = delete;

    Stereo<Sample> in, out;
    Sample* inputs[2];
    Sample* outputs[2];
};

}  // namespace mistvale::tests
