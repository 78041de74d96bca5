// The fields of every container's header, at their limits: the rates each one's rate field (or
// codec) takes, read back as written, and the next refused before rendering; the sizes its size
// and count fields describe, where the tool stops with one line and keeps the old output rather
// than write a size that wraps (lowered to 20000 bytes for the test; VOC's 3-byte block size at
// its real limit); a .wav that cannot fit as RF64, and a plain one from a stream stopped.
#include "tests/tool/tool_harness.h"

#include <gtest/gtest.h>

namespace mistvale::tests {

namespace {

struct ContainerLimit {
    const char* type;
    int highestRate;  // the highest rate it takes, of 1000 to 768000 Hz
    int refusedRate;  // a rate it refuses (0: none)
    bool limited;     // its header's size or count fields have a limit short of 64 bits
};

void PrintTo(const ContainerLimit& c, std::ostream* os)
{
    *os << c.type;
}

const ContainerLimit kLimits[] = {
    {"wav", 768000, 0, true},       {"wavex", 768000, 0, true},    {"rf64", 768000, 0, false},
    {"w64", 768000, 0, false},      {"aiff", 768000, 0, true},     {"caf", 768000, 0, false},
    {"au", 768000, 0, true},        {"raw", 768000, 0, false},     {"flac", 655350, 655360, false},
    {"ogg", 200000, 200001, false}, {"opus", 48000, 44100, false}, {"mp3", 48000, 96000, false},
    {"avr", 768000, 0, true},       {"ircam", 768000, 0, false},   {"mat4", 768000, 0, true},
    {"mat5", 768000, 0, true},      {"mpc2k", 65535, 65536, true}, {"nist", 768000, 0, true},
    {"paf", 768000, 0, false},      {"pvf", 768000, 0, false},     {"voc", 768000, 0, true},
};

std::string fileFor(const ContainerLimit& c)
{
    return std::string("out.") + c.type;
}

class EveryContainer : public testing::TestWithParam<ContainerLimit> {};

// The highest rate is in the file's header as given; the next one is refused before anything is
// written, in one line that names the rates it takes.
TEST_P(EveryContainer, KeepsItsHighestRateAndRefusesTheNext)
{
    const ContainerLimit& c = GetParam();
    TempDir dir;
    const std::string out = dir / fileFor(c);
    ToolRun run = runTool(
        {"--type", c.type, "--signal", "impulse", "--rate", std::to_string(c.highestRate), "--tail", "0.01", out});
    ASSERT_EQ(run.status, 0) << run.err;
    if (std::string(c.type) != "raw") {  // a headerless file holds no rate
        SF_INFO info{};
        SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        sf_close(file);
        EXPECT_EQ(info.samplerate, c.highestRate);
    }
    if (!c.refusedRate) return;
    writeText(out, "the old output");
    run = runTool({"--type", c.type, "--signal", "impulse", "--rate", std::to_string(c.refusedRate), out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("not " + std::to_string(c.refusedRate) + " Hz"), std::string::npos) << run.err;
    EXPECT_EQ(slurp(out), "the old output");
    EXPECT_EQ(dir.names(), std::set<std::string>{fileFor(c)});
}

// Rendered past the (lowered) limit by its tail, a limited container stops there in one line and
// keeps the old output; the others go on. A .wav whose length is known to pass it is RF64 instead.
TEST_P(EveryContainer, StopsAtItsSizeLimitAndKeepsTheOldOutput)
{
    const ContainerLimit& c = GetParam();
    TempDir dir;
    const std::string out = dir / fileFor(c);
    writeText(out, "the old output");
    const ToolRun run =
        runTool({"--type", c.type, "--rate", "48000", "--signal", "noise", "--seconds", "0.01", "--tail", "1", out},
                {"MISTVALE_RENDER_TEST_SIZE_LIMIT=20000"});
    if (c.limited && std::string(c.type) != "wav") {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find(out + " reached the 20000 bytes that the "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("(w64, rf64 and caf have no limit)"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(out), "the old output");
        EXPECT_EQ(dir.names(), std::set<std::string>{fileFor(c)});
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    if (std::string(c.type) == "wav") {
        EXPECT_EQ(slurp(out).substr(0, 4), "RF64");
    }
    if (std::string(c.type) != "raw") {
        EXPECT_EQ(readAudio(out).frames(), 480u + 48000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, EveryContainer, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<ContainerLimit>& info) { return info.param.type; });

// An input too long for a limited container is refused before it is rendered.
TEST(Limits, AnInputLongerThanTheLimitIsRefusedBeforeRendering)
{
    for (const ContainerLimit& c : kLimits) {
        if (!c.limited || std::string(c.type) == "wav") continue;  // a .wav that cannot fit is RF64
        SCOPED_TRACE(c.type);
        TempDir dir;
        const std::string out = dir / fileFor(c);
        writeText(out, "the old output");
        const ToolRun run =
            runTool({"--type", c.type, "--rate", "48000", "--signal", "noise", "--seconds", "1", "--tail", "0", out},
                    {"MISTVALE_RENDER_TEST_SIZE_LIMIT=20000"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("its 48000 frames are more than the 20000 bytes that the "), std::string::npos)
            << run.err;
        EXPECT_EQ(slurp(out), "the old output");
    }
}

// FLAC frame headers code a rate above 65535 Hz in tens of Hz only.
TEST(FlacRate, AboveSixteenBitsOnlyInTensOfHz)
{
    TempDir dir;
    for (const int rate : {65535, 96000, 192000}) {
        const ToolRun run = runTool({"--signal", "impulse", "--rate", std::to_string(rate), dir / "ir.flac"});
        EXPECT_EQ(run.status, 0) << rate << ": " << run.err;
    }
    for (const int rate : {65536, 96001}) {
        const ToolRun run = runTool({"--signal", "impulse", "--rate", std::to_string(rate), dir / "ir.flac"});
        EXPECT_EQ(run.status, 1) << rate;
        EXPECT_NE(run.err.find("FLAC takes up to 65535 Hz, or multiples of 10 Hz up to 655350 Hz, not " +
                               std::to_string(rate) + " Hz"),
                  std::string::npos)
            << run.err;
    }
}

// VOC's one data block counts its 12 bytes of format and the samples in 3 bytes: 4,194,300
// frames of 16-bit stereo fill it to 0xFFFFFC; one frame more would wrap round to a few bytes.
TEST(VocLimit, TheLargestBlockIsReadWholeAndOneFrameMoreIsRefused)
{
    TempDir dir;
    // --seconds at 44.1 kHz for exactly those frames.
    ToolRun run =
        runTool({"--bypass", "--signal", "noise", "--rate", "44100", "--seconds", "95.108843537415", dir / "full.voc"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAudio(dir / "full.voc").frames(), 4194300u);
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        const std::string command = "sox '" + dir / "full.voc" + "' -t raw - | wc -c";
        std::FILE* pipe = popen(command.c_str(), "r");
        char count[64] = {};
        ASSERT_NE(std::fgets(count, sizeof count, pipe), nullptr);
        pclose(pipe);
        EXPECT_EQ(std::stoull(count), 4194300ull * 4) << "sox reads all of it";
    }
    writeText(dir / "over.voc", "the old output");
    run = runTool(
        {"--bypass", "--signal", "noise", "--rate", "44100", "--seconds", "95.10886621315193", dir / "over.voc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "mistvale-render: " + dir / "over.voc" +
                           " reached the 16777245 bytes that the VOC container can describe (w64, rf64 and caf have "
                           "no limit)\n");
    EXPECT_EQ(slurp(dir / "over.voc"), "the old output");
}

// A stream of unknown length cannot be bounded before the render: a .wav is a plain WAV, which
// stops at its 4 GiB (lowered here), saying how to get more.
TEST(WavLimit, APlainWavOfAStreamStopsAtItsLimit)
{
    TempDir dir;
    writeText(dir / "wet.wav", "the old output");
    RunOptions options;
    options.environment = {"MISTVALE_RENDER_TEST_SIZE_LIMIT=20000"};
    options.piped = streamedWavBytes(testInput(4410, 44100, 2, 1.0 / 8388608.0), 0x7FFFF000u);
    const ToolRun run = runTool({"--tail", "0", "-", dir / "wet.wav"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "mistvale-render: " + dir / "wet.wav" +
                           " reached the 20000 bytes that the WAV container can describe (--type rf64 for more)\n");
    EXPECT_EQ(slurp(dir / "wet.wav"), "the old output");
    EXPECT_EQ(dir.names(), std::set<std::string>{"wet.wav"});
}

}  // namespace

}  // namespace mistvale::tests
