// The samples and the header of what the tool writes: integer outputs rounded to the nearest
// step, 8- and 16-bit ones after TPDF dither that starts again for every file (so the bytes are
// those of a single run, in any batch), 24- and 32-bit ones plainly rounded unless asked; and a
// .wav as the plain RIFF WAV every reader takes (Python's wave, sox without a warning).
#include "tests/tool/tool_harness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace mistvale::tests {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A sine at -90 dBFS, 997 Hz, two seconds at 44.1 kHz: about one step of 16 bits high, where
// truncation and rounding show.
Audio quietSine()
{
    // The amplitude is 10^-4.5, about 3.16e-5 of full scale: 1.04 steps at 16 bits, 265 at 24
    // bits, but only 0.004 at 8 bits, where plain rounding would leave nothing but zeros.
    Audio a;
    a.rate = 44100;
    const double amplitude = std::pow(10.0, -90.0 / 20.0);
    for (int i = 0; i < 88200; ++i) {
        // The cast to float keeps each value one that a float file holds exactly, so the samples
        // compared later are the ones the tool was given.
        const double v = static_cast<float>(amplitude * std::sin(2.0 * kPi * 997.0 * i / 44100.0));
        a.left.push_back(v);
        // With the right channel the negative of the left, the signal sums to zero over both, so a
        // constant offset in the rounding stands out in the mean error.
        a.right.push_back(-v);
    }
    return a;
}

// One output format. The bits must agree with the --bits in args, because the test derives the
// step size from them; dithered picks which set of checks applies.
struct Quantized {
    const char* name;
    std::vector<std::string> args;
    int bits;
    bool dithered;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages, so it has to stay in the namespace of its type.
void PrintTo(const Quantized& c, std::ostream* os)
{
    *os << c.name;
}

class Quantization : public testing::TestWithParam<Quantized> {};

// The quiet sine written as it is (--bypass), in steps of the output's bits: plain rounding gives
// exactly the nearest step; dither gives steps within one and a half of the signal, unbiased,
// with an error of the TPDF's size (a half step rms) that does not follow the signal.
TEST_P(Quantization, RoundsToTheNearestStepOrDithersWithoutBias)
{
    const Quantized& c = GetParam();
    TempDir dir;
    const Audio in = quietSine();
    writeFloatFile(dir / "sine.wav", in);
    std::vector<std::string> args = {"--bypass"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The output path goes last; the repeat run below relies on that when it replaces args.back().
    args.insert(args.end(), {dir / "sine.wav", dir / "out.wav"});
    ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Audio out = readAudio(dir / "out.wav");
    ASSERT_EQ(out.frames(), in.frames());
    // Steps from zero to full scale: 32768 for 16 bits. Being a power of two, it scales samples
    // without rounding error, which is what allows the exact comparison in the loop.
    const double steps = std::ldexp(1.0, c.bits - 1);
    double sum = 0.0, squares = 0.0, along = 0.0, signal = 0.0, worst = 0.0;
    std::size_t unrounded = 0;
    for (std::size_t i = 0; i < in.frames(); ++i) {
        for (const auto& [o, x] : {std::pair{out.left[i], in.left[i]}, std::pair{out.right[i], in.right[i]}}) {
            const double error = o * steps - x * steps;
            if (o * steps != std::nearbyint(x * steps)) ++unrounded;
            worst = std::max(worst, std::fabs(error));
            sum += error;
            squares += error * error;
            // Together with signal and squares this gives the correlation of error and input, so
            // the later check does not depend on the level of either.
            along += error * x * steps;
            signal += x * steps * x * steps;
        }
    }
    // Both channels count, hence twice the frames: 176400 samples.
    const double n = 2.0 * static_cast<double>(in.frames());
    const double rms = std::sqrt(squares / n);
    if (!c.dithered) {
        EXPECT_EQ(unrounded, 0u) << "every sample the nearest step";
        // The remaining checks describe the noise of dither, so the plainly rounded formats are
        // done here.
        return;
    }
    // TPDF dither reaches one step either way and rounding adds up to half a step.
    EXPECT_LE(worst, 1.5);
    // With an rms of 0.5 over 176400 samples, chance alone moves the mean by about 0.5 / 420 =
    // 0.0012 steps, so 0.02 leaves wide room without hiding a real bias.
    EXPECT_LT(std::fabs(sum / n), 0.02) << "mean error in steps";
    EXPECT_NEAR(rms, 0.5, 0.03) << "rounding and TPDF: sqrt(1/12 + 1/6) steps";
    EXPECT_LT(std::fabs(along / std::sqrt(signal * squares)), 0.03) << "the error follows the signal";
    // The count covers two channels, so the bound is a tenth of all samples. Near a zero signal,
    // TPDF passes half a step about a quarter of the time.
    EXPECT_GT(unrounded, in.frames() / 5) << "dither moves samples off the nearest step";

    // The same bytes again: the dither starts from one seed for every file.
    run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The repeat run has overwritten out.wav, so these are its bytes; the next run differs from it
    // in the output path alone.
    const std::string first = slurp(dir / "out.wav");
    args.back() = dir / "again.wav";
    run = runTool(args);
    EXPECT_TRUE(slurp(dir / "again.wav") == first);
}

// The FLAC and AIFF rows still write to out.wav and choose their container with --type.
INSTANTIATE_TEST_SUITE_P(
    Samples, Quantization,
    testing::Values(Quantized{"pcm16_dithered_by_default", {"--bits", "16"}, 16, true},
                    Quantized{"pcm16_without_dither", {"--bits", "16", "--dither", "none"}, 16, false},
                    Quantized{"pcm8_dithered_by_default", {"--bits", "8"}, 8, true},
                    Quantized{"pcm24_rounded_by_default", {"--bits", "24"}, 24, false},
                    Quantized{"pcm24_dithered_when_asked", {"--bits", "24", "--dither", "tpdf"}, 24, true},
                    Quantized{"pcm32_rounded", {"--bits", "32"}, 32, false},
                    Quantized{"flac_16_dithered", {"--bits", "16", "--type", "flac"}, 16, true},
                    Quantized{"aiff_24_rounded", {"--bits", "24", "--type", "aiff"}, 24, false}),
    [](const testing::TestParamInfo<Quantized>& info) { return info.param.name; });

// The parameterized tests register as Samples/Quantization, so these plain tests can use the bare
// suite name without clashing with that fixture.
TEST(Quantization, DitherIsForIntegerOutputsOnly)
{
    TempDir dir;
    const ToolRun run = runTool({"--signal", "impulse", "--dither", "tpdf", dir / "ir.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "mistvale-render: --dither tpdf is for integer samples; WAV outputs here get float samples\n");
    // The refusal has to come before any output is created, so the folder stays empty.
    EXPECT_TRUE(dir.names().empty());
}

// Every file of a batch gets the dither a single run gives it: two equal inputs, equal outputs,
// whatever the number of jobs.
TEST(Quantization, ABatchGivesTheBytesOfSingleRuns)
{
    TempDir dir;
    const Audio in = testInput(22050, 44100, 2, 0.0, 0.01);
    std::vector<std::string> inputs;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        // All inputs hold the same samples, so one single run serves as the reference for all
        // three outputs.
        writeFloatFile(dir / name, in);
        inputs.push_back(dir / name);
    }
    fs::create_directories(dir / "single");
    ToolRun run = runTool({"--bits", "16", "--tail", "0.2", inputs[0], dir / "single/a.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string single = slurp(dir / "single/a.wav");
    // With one job, dither state carried from file to file would show in b.wav and c.wav; with
    // three, state shared between jobs would.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const std::string folder = dir / (std::string("jobs") + jobs);
        std::vector<std::string> args = {"--bits", "16", "--tail", "0.2", "--jobs", jobs, "-o", folder};
        args.insert(args.end(), inputs.begin(), inputs.end());
        run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) EXPECT_TRUE(slurp(folder + "/" + name) == single) << name;
    }
}

// ---- The plain WAV ----

std::uint32_t little(const std::string& bytes, std::size_t at, int size = 4)
{
    std::uint32_t value = 0;
    // Starts at the most significant byte: 44 AC 00 00 gives 0xAC44, or 44100. The unsigned cast
    // stops bytes above 0x7F from sign-extending over the others. The caller must make sure the
    // bytes exist.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The expected fmt fields for one --bits value; format tag 1 is PCM and 3 is IEEE float.
struct PlainWav {
    const char* bits;
    int formatTag;
    int fmtSize;
    int bitsPerSample;
};

void PrintTo(const PlainWav& c, std::ostream* os)
{
    *os << c.bits;
}

class PlainWavHeader : public testing::TestWithParam<PlainWav> {};

// RIFF, WAVE, fmt (16 bytes for PCM, 18 with cbSize 0 for float), fact for float, data: no JUNK,
// no extensible format; the sizes those of the file.
TEST_P(PlainWavHeader, IsTheRiffWaveEveryReaderTakes)
{
    const PlainWav& c = GetParam();
    TempDir dir;
    // 0.1 s of signal and 0.05 s of tail at 44100 Hz make 0.15 * 44100 = 6615 frames, the count
    // expected throughout this test.
    const ToolRun run =
        runTool({"--signal", "noise", "--seconds", "0.1", "--tail", "0.05", "--bits", c.bits, dir / "wet.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = slurp(dir / "wet.wav");
    // Guards the fixed offsets below; the furthest header field read ends at byte 58, in the float
    // layout.
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(little(bytes, 4), bytes.size() - 8);
    // Reading the form type and the first chunk id together shows that nothing sits between them.
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(little(bytes, 16), static_cast<std::uint32_t>(c.fmtSize));
    EXPECT_EQ(little(bytes, 20, 2), static_cast<std::uint32_t>(c.formatTag));
    EXPECT_EQ(little(bytes, 22, 2), 2u);
    EXPECT_EQ(little(bytes, 24), 44100u);
    EXPECT_EQ(little(bytes, 34, 2), static_cast<std::uint32_t>(c.bitsPerSample));
    // The fmt body starts at byte 20, so the next chunk is at 36 for PCM and at 38 for float.
    std::size_t at = 20 + static_cast<std::size_t>(c.fmtSize);
    if (c.formatTag == 3) {
        EXPECT_EQ(little(bytes, 36, 2), 0u) << "cbSize";
        EXPECT_EQ(bytes.substr(at, 4), "fact");
        EXPECT_EQ(little(bytes, at + 8), 6615u);
        // The fact chunk is an id, a size and a frame count, four bytes each.
        at += 12;
    }
    EXPECT_EQ(bytes.substr(at, 4), "data");
    EXPECT_EQ(little(bytes, at + 4), 6615u * 2 * static_cast<std::uint32_t>(c.bitsPerSample / 8));
    // The data chunk must end the file. For 24 bits that is 44 + 6615 * 2 * 3 = 39734 bytes; two
    // channels keep the data size even, so no pad byte follows.
    EXPECT_EQ(at + 8 + little(bytes, at + 4), bytes.size());
    EXPECT_EQ(bytes.find("JUNK"), std::string::npos);

    if (c.formatTag == 1 && std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // The script exits 0 only if the frame count and the bytes per sample both match. The /
        // binds tighter than +, so the path is joined before it is put between the quotes.
        const std::string command = "python3 -c \"import wave, sys; w = wave.open(sys.argv[1]); "
                                    "sys.exit(0 if (w.getnframes(), w.getsampwidth()) == (6615, " +
                                    std::to_string(c.bitsPerSample / 8) + ") else 1)\" '" + dir / "wet.wav" +
                                    "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "Python's wave reads it";
    }
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        // Standard error is merged into the pipe so that a warning fails the test even when sox
        // exits with 0.
        const std::string command = "sox '" + dir / "wet.wav" + "' -n 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        std::string said;
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) said += line;
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(said, "") << "sox reads it without a word";
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, PlainWavHeader,
                         testing::Values(PlainWav{"8", 1, 16, 8}, PlainWav{"16", 1, 16, 16}, PlainWav{"24", 1, 16, 24},
                                         PlainWav{"32", 1, 16, 32}, PlainWav{"float", 3, 18, 32},
                                         PlainWav{"double", 3, 18, 64}),
                         [](const testing::TestParamInfo<PlainWav>& info) {
                             return std::string("bits_") + info.param.bits;
                         });

// The metadata strings of the input, carried into every output whose container holds them.
struct Carried {
    const char* file;
    std::vector<int> strings;  // those it holds
};

void PrintTo(const Carried& c, std::ostream* os)
{
    *os << c.file;
}

class Metadata : public testing::TestWithParam<Carried> {};

TEST_P(Metadata, IsCarriedFromInputToOutput)
{
    const Carried& c = GetParam();
    TempDir dir;
    const Audio in = testInput(4410, 44100, 2);
    const std::pair<int, const char*> strings[] = {{SF_STR_TITLE, "Evening Bells"},
                                                   {SF_STR_ARTIST, "The Valley Choir"},
                                                   {SF_STR_COMMENT, "take 3, the good one"},
                                                   {SF_STR_DATE, "2026-11-02"},
                                                   {SF_STR_COPYRIGHT, "CC BY 4.0"}};
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open((dir / "dry.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // Set before any samples are written, so that libsndfile can place the strings ahead of
        // the audio.
        for (const auto& [id, text] : strings) sf_set_string(file, id, text);
        std::vector<float> samples;
        for (std::size_t i = 0; i < in.frames(); ++i) {
            samples.push_back(static_cast<float>(in.left[i]));
            samples.push_back(static_cast<float>(in.right[i]));
        }
        // Counts frames, not floats: 4410 frames take 8820 interleaved values.
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(in.frames()));
        // Closing completes the file, which must happen before the tool opens it.
        sf_close(file);
    }
    const ToolRun run = runTool({"--tail", "0.1", dir / "dry.wav", dir / c.file});
    ASSERT_EQ(run.status, 0) << run.err;
    SF_INFO info{};
    SNDFILE* file = sf_open((dir / c.file).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    for (const auto& [id, text] : strings) {
        // The string belongs to the open handle, so it is compared before sf_close.
        const char* got = sf_get_string(file, id);
        const bool held = std::find(c.strings.begin(), c.strings.end(), id) != c.strings.end();
        // Strings a container is not listed for are not checked at all, neither as present nor as
        // absent.
        if (held) {
            EXPECT_STREQ(got ? got : "(none)", text) << id;
        }
    }
    sf_close(file);
}

// The AIFF row leaves out the date.
INSTANTIATE_TEST_SUITE_P(
    Samples, Metadata,
    testing::Values(Carried{"wet.wav", {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_COMMENT, SF_STR_DATE, SF_STR_COPYRIGHT}},
                    Carried{"wet.flac", {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_COMMENT, SF_STR_DATE, SF_STR_COPYRIGHT}},
                    Carried{"wet.ogg", {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_COMMENT, SF_STR_DATE, SF_STR_COPYRIGHT}},
                    Carried{"wet.aiff", {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_COMMENT, SF_STR_COPYRIGHT}}),
    [](const testing::TestParamInfo<Carried>& info) {
        std::string name = info.param.file;
        // Test names may not contain a dot, so only the extension is used: wet.flac becomes flac.
        // Each row therefore needs its own extension.
        return name.substr(name.find('.') + 1);
    });

}  // namespace

}  // namespace mistvale::tests
