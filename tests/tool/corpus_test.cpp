// A corpus, as a user preparing data renders one: mono outputs, one room at every rate, folders
// walked, manifests of files with settings of their own, shards, the report programs read, and
// the analysis of a response the user has. Every output is compared with a single run of the
// same file, byte for byte, or with our host's render.
#include "tests/tool/tool_harness.h"

#include "dsp/parameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mistvale::tests {

namespace {

using Json = nlohmann::json;

// Parses a report with one JSON object to a line. A line that does not parse fails the test and is
// left out of the result, so the count falls short too. The failure is a non-fatal one because
// GoogleTest's fatal assertions cannot be used in a function that returns a value.
std::vector<Json> reportLines(const std::string& text)
{
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        try {
            lines.push_back(Json::parse(line));
        } catch (const Json::exception& e) {
            ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
        }
    }
    return lines;
}

// The input in a file of its own, and the tool's single run of it with `args` into `output`.
std::string singleRun(const std::vector<std::string>& args, const std::string& input, const std::string& output)
{
    std::vector<std::string> all = args;
    // The input and output come last, after the options, as the tool's two file arguments.
    all.insert(all.end(), {input, output});
    const ToolRun run = runTool(all);
    EXPECT_EQ(run.status, 0) << run.err;
    // Returning the bytes rather than the path lets callers use one output name, such as
    // single.wav, for run after run.
    return slurp(output);
}

// ---- Mono outputs ----

struct MonoCase {
    const char* name;
    // No --type is passed, so the extension of this name is what selects the container.
    const char* output;
    // Null leaves --bits off the command line, and the tool's default depth then applies.
    const char* bits;
    double step;  // the output's quantum; 0 for exact doubles
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const MonoCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameterized cases run as Containers/MonoOutput, so the plain TEST of the same name further
// down is a suite of its own and does not clash with them.
class MonoOutput : public testing::TestWithParam<MonoCase> {};

// Renders a stereo input to one channel with the tool, renders the same input to two with our
// host, and takes the mean of the host's channels here as the expected signal.
TEST_P(MonoOutput, IsTheMeanOfTheTwoOutputs)
{
    const MonoCase& c = GetParam();
    TempDir dir;
    const Audio in = testInput(4410, 44100, 2);
    writeFloatFile(dir / "dry.wav", in);
    // Dither has to be off: its noise would carry samples further than half a step from the mean,
    // and the bound below would fail.
    std::vector<std::string> args = {"--channels", "1", "--tail", "0.2", "--wider", "0.3", "--dither", "none"};
    if (c.bits) args.insert(args.end(), {"--bits", c.bits});
    args.insert(args.end(), {dir / "dry.wav", dir / c.output});
    const ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Audio out = readAudio(dir / c.output);
    EXPECT_EQ(out.channels, 1);
    const Audio host = hostRender(in, out.frames(), with({{ParameterId::wider, 0.3f}}));
    // The tail is 0.2 s at 44100 Hz, which is 8820 frames on top of the 4410 of input.
    ASSERT_EQ(out.frames(), 4410u + 8820u);
    // Within half a step of the mean (exactly the mean in doubles): rounded to the nearest step.
    std::size_t differ = 0;
    // Differences are counted, not asserted one by one, so a wrong render gives one failure and
    // not up to 13230. With a step of 0 the bound is 0 and the doubles must match exactly; at 16
    // bits it is 1/65536.
    for (std::size_t i = 0; i < out.frames(); ++i)
        if (std::fabs(out.left[i] - 0.5 * (host.left[i] + host.right[i])) > c.step * 0.5) ++differ;
    EXPECT_EQ(differ, 0u);
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores but no spaces or dashes. The steps are one over the positive full scale: 2^15 for 16
// bits and 2^23 for 24.
INSTANTIATE_TEST_SUITE_P(Containers, MonoOutput,
                         testing::Values(MonoCase{"wav_double", "wet.wav", "double", 0.0},
                                         MonoCase{"wav_16_bit", "wet.wav", "16", 1.0 / 32768.0},
                                         MonoCase{"flac_24_bit", "wet.flac", "24", 1.0 / 8388608.0},
                                         MonoCase{"aiff_double", "wet.aiff", "double", 0.0}),
                         [](const testing::TestParamInfo<MonoCase>& info) { return info.param.name; });

TEST(MonoOutput, APlainWavOfOneChannelAndTwoStaysAsItWas)
{
    TempDir dir;
    // The input is mono, so this also shows that two output channels are the default whatever the
    // input has.
    writeFloatFile(dir / "dry.wav", testInput(2000, 22050, 1));
    ASSERT_EQ(runTool({"--tail", "0.1", "--bits", "16", dir / "dry.wav", dir / "two.wav"}).status, 0);
    ASSERT_EQ(runTool({"--channels", "2", "--tail", "0.1", "--bits", "16", dir / "dry.wav", dir / "again.wav"}).status,
              0);
    EXPECT_TRUE(slurp(dir / "two.wav") == slurp(dir / "again.wav")) << "--channels 2 is the default";
    ASSERT_EQ(runTool({"--channels", "1", "--tail", "0.1", "--bits", "16", dir / "dry.wav", dir / "one.wav"}).status,
              0);
    const std::string one = slurp(dir / "one.wav");
    // A plain PCM WAV header takes 44 bytes: 12 of RIFF, 24 of format chunk and 8 of data chunk
    // head. The test must stop here on a shorter file, since substr would throw and the
    // subtraction below would wrap round.
    ASSERT_GT(one.size(), 44u);
    // WAVE_FORMAT_PCM, one channel, a block of two bytes.
    EXPECT_EQ(one.substr(20, 4), std::string("\x01\x00\x01\x00", 4));
    // The explicit length keeps the zero byte, at which a string built from the bare literal would
    // end.
    EXPECT_EQ(one.substr(32, 2), std::string("\x02\x00", 2));
    // The input's 2000 frames and 0.1 s of tail at 22050 Hz make 4205 frames: 8410 bytes of
    // samples in one channel, 16820 in two.
    EXPECT_EQ(one.size() - 44, (slurp(dir / "two.wav").size() - 44) / 2);
}

// ---- One room at every rate ----

// T30 of both channels from the report of an impulse response rendered with `args`.
std::pair<double, double> reportedT30(const std::vector<std::string>& args)
{
    // Each call has a folder of its own, so the fixed names r.jsonl and ir.wav cannot be mistaken
    // for those of an earlier call.
    TempDir dir;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--impulse", "--report", dir / "r.jsonl", dir / "ir.wav"});
    const ToolRun run = runTool(all);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = reportLines(slurp(dir / "r.jsonl"));
    // The function returns a value, so it cannot use a fatal assertion. The failure is recorded
    // here, and the zeros merely let the caller run on.
    if (lines.size() != 1) {
        ADD_FAILURE() << "no report";
        return {0.0, 0.0};
    }
    const Json& decay = lines[0]["decay"];
    // Entry 0 of the decay table is the left channel and entry 1 the right.
    return {decay[0]["t30_s"].get<double>(), decay[1]["t30_s"].get<double>()};
}

class ProcessRate : public testing::TestWithParam<int> {};

// Renders one preset's impulse response three ways: at 44100 Hz as the reference, at the tested
// rate as it is, and at the tested rate with the processing held at 44100 Hz. The decay times are
// compared as ratios, so the tolerances are fractions of the reference.
TEST_P(ProcessRate, GivesTheT30OfTheRenderAt44100)
{
    const int rate = GetParam();
    const std::vector<std::string> booth = {"--preset", "Booth", "--dry-wet", "1"};
    // The two flags of a call choose the file's rate and whether --process-rate is given;
    // everything else is the same in all three renders.
    auto at = [&](int r, bool resampled) {
        std::vector<std::string> args = booth;
        args.insert(args.end(), {"--rate", std::to_string(r)});
        if (resampled) args.insert(args.end(), {"--process-rate", "44100"});
        return reportedT30(args);
    };
    const auto reference = at(44100, false);
    const auto own = at(rate, false);
    const auto resampled = at(rate, true);
    // At its own rate the network's clock makes another room; resampled, the same one.
    EXPECT_GT(std::fabs(own.first / reference.first - 1.0), 0.05) << own.first << " against " << reference.first;
    // The 3 percent allowed here lies inside the 5 percent that the unresampled render has to
    // exceed. A tool that ignored --process-rate would give the same decay both times and fail one
    // of the two checks.
    EXPECT_NEAR(resampled.first / reference.first, 1.0, 0.03) << resampled.first << " against " << reference.first;
    EXPECT_NEAR(resampled.second / reference.second, 1.0, 0.03) << resampled.second << " against " << reference.second;
}

// 44100 cannot be in this list: its own render would be the reference itself, and the check for a
// difference above 5 percent would fail.
INSTANTIATE_TEST_SUITE_P(Rates, ProcessRate, testing::Values(16000, 22050, 48000));

// Processes a 16 kHz file at 48 kHz and compares whole files: with a render at its own rate, which
// must differ, and with the same input sent through a pipe, which must not.
TEST(ProcessRateFile, KeepsTheFilesRateAndLengthAndEqualsItsStream)
{
    TempDir dir;
    const Audio in = testInput(16000 / 4, 16000, 1);
    writeFloatFile(dir / "dry.wav", in);
    const std::vector<std::string> args = {"--process-rate", "48000", "--tail", "0.5"};
    const std::string file = singleRun(args, dir / "dry.wav", dir / "wet.wav");
    const Audio out = readAudio(dir / "wet.wav");
    EXPECT_EQ(out.rate, 16000);
    // The tail is counted at the file's rate: 0.5 s is 8000 frames at 16 kHz, not the 24000 it
    // takes at the process rate.
    EXPECT_EQ(out.frames(), 4000u + 8000u);
    // Not the render at 16 kHz, which makes another room.
    EXPECT_FALSE(file == singleRun({"--tail", "0.5"}, dir / "dry.wav", dir / "own.wav"));
    // Through a pipe, where the length is not known ahead.
    RunOptions piped;
    // The pipe carries the bytes of the same file, header included, so the way the input arrives
    // is the one thing that differs.
    piped.piped = slurp(dir / "dry.wav");
    std::vector<std::string> streamArgs = args;
    streamArgs.insert(streamArgs.end(), {"--type", "wav", "-", dir / "piped.wav"});
    ASSERT_EQ(runTool(streamArgs, piped).status, 0);
    // The files are compared from the first byte on, so the header written for a stream must also
    // end up with the right sizes.
    EXPECT_TRUE(slurp(dir / "piped.wav") == file);
    // At the file's own rate, nothing is resampled.
    EXPECT_TRUE(singleRun({"--process-rate", "16000", "--tail", "0.5"}, dir / "dry.wav", dir / "same.wav") ==
                singleRun({"--tail", "0.5"}, dir / "dry.wav", dir / "plain.wav"));
}

// ---- Folders ----

void makeTree(const TempDir& dir)
{
    // Builds three audio files to be found, at three depths and in three containers and rates, and
    // three files to be passed over: one by its dot folder and two by their extensions. Tests that
    // use the tree count on these numbers.
    fs::create_directories(dir / "corpus/spk1/deeper");
    fs::create_directories(dir / "corpus/.cache");
    writeFloatFile(dir / "corpus/a.wav", testInput(2205, 22050, 1));
    // FLAC stores integer samples only, so this file is 16-bit where the others keep floats.
    writeFloatFile(dir / "corpus/spk1/b.flac", testInput(1600, 16000, 1), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    writeFloatFile(dir / "corpus/spk1/deeper/c.aiff", testInput(4800, 48000, 2), SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    writeFloatFile(dir / "corpus/.cache/hidden.wav", testInput(100, 22050, 1));
    writeText(dir / "corpus/notes.txt", "speaker list\n");
    writeText(dir / "corpus/spk1/transcript.json", "{}\n");
}

TEST(Folders, AreWalkedIntoTheSamePathsUnderTheOutputFolder)
{
    TempDir dir;
    makeTree(dir);
    // These settings are kept apart because the single runs below repeat them, while the suffix,
    // type, jobs and folder options belong to the batch alone.
    const std::vector<std::string> settings = {"--tail", "0.1", "--preset", "Room", "--channels", "1"};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--suffix", "-wet", "--type", "flac", "--jobs", "3", "-o", dir / "wet", dir / "corpus"});
    const ToolRun run = runTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The two are notes.txt and transcript.json. The file in the dot folder is neither rendered
    // nor counted, so walking into that folder would change the list of outputs below.
    EXPECT_EQ(run.err, "mistvale-render: skipped 2 files under the folders whose extension names no audio file\n");
    std::set<std::string> written;
    // The recursive walk also yields the folders themselves, hence the test for regular files.
    // Paths are taken relative to the output folder to compare them with the tree.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "wet"))
        if (entry.is_regular_file()) written.insert(fs::relative(entry.path(), dir / "wet").string());
    EXPECT_EQ(written, (std::set<std::string>{"a-wet.flac", "spk1/b-wet.flac", "spk1/deeper/c-wet.flac"}));
    for (const char* name : {"a.wav", "spk1/b.flac", "spk1/deeper/c.aiff"}) {
        // Called without an argument, replace_extension removes the extension: spk1/b.flac becomes
        // spk1/b and then spk1/b-wet.flac, so the suffix stands before the new extension.
        const std::string out = fs::path(name).replace_extension().string() + "-wet.flac";
        EXPECT_TRUE(slurp(dir / ("wet/" + out)) ==
                    singleRun(settings, dir / ("corpus/" + std::string(name)), dir / "single.flac"))
            << name;
    }
}

TEST(Folders, AnOutputFolderInsideTheCorpusIsNotWalked)
{
    // Two rounds are needed. After the first, corpus/wet holds audio files, and a second walk that
    // entered it would render them into corpus/wet/wet.
    TempDir dir;
    makeTree(dir);
    for (int round = 0; round < 2; ++round) {
        const ToolRun run = runTool({"--tail", "0", "-o", dir / "corpus/wet", dir / "corpus"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "corpus/wet/wet"));
    // The rest of the tree must still be rendered, down to its deepest folder, or the check above
    // would pass for a run that did nothing.
    EXPECT_TRUE(fs::exists(dir / "corpus/wet/spk1/deeper/c.aiff"));
}

// ---- Manifests ----

TEST(Manifest, RendersEachLineWithItsOwnSettingsAsASingleRun)
{
    TempDir dir;
    fs::create_directories(dir / "data/clips");
    // The comma in this name and the quotes in the next force quoted fields in the manifest, where
    // a quote inside a field is written twice.
    writeFloatFile(dir / "data/clips/one, two.wav", testInput(2205, 22050, 1));
    writeFloatFile(dir / "data/clips/three \"quoted\".wav", testInput(1600, 16000, 2));
    writeFloatFile(dir / "data/clips/four.wav", testInput(4410, 44100, 1));
    // The preset is saved into data/, and the manifest names it as plain mine.fxp, so the name has
    // to be resolved from the manifest's folder.
    ASSERT_EQ(runTool({"--replace", "0.3", "--save-preset", dir / "data/mine.fxp"}).status, 0);
    // Quoted fields, a header in any order, empty cells that take the command line's values, a
    // preset file beside the manifest, CRLF line ends and a byte-order mark, as spreadsheets write.
    writeText(dir / "data/list.csv", "\xEF\xBB\xBFoutput,input,preset,replace,gain\r\n"
                                     "\"wet/one, two.wav\",\"clips/one, two.wav\",Hall,,\r\n"
                                     "wet/three.wav,\"clips/three \"\"quoted\"\".wav\",,0.25,-6\r\n"
                                     "wet/four.wav,clips/four.wav,mine.fxp,,\r\n");
    // The batch gets these on its command line, and each single run below gets them after its
    // row's own settings. They name no column of the manifest, so they hold for all three rows.
    const std::vector<std::string> common = {"--tail", "0.2", "--wider", "0.4"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--manifest", dir / "data/list.csv", "--jobs", "2"});
    const ToolRun run = runTool(args, {}, dir.path);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // One row as a single run is told it: the input's name under clips/, the output's under wet/,
    // and the settings from the cells that are filled in. An empty cell adds no option.
    struct Line {
        const char* input;
        const char* output;
        std::vector<std::string> settings;
    };
    const Line lines[] = {{"one, two.wav", "one, two.wav", {"--preset", "Hall"}},
                          {"three \"quoted\".wav", "three.wav", {"--replace", "0.25", "--gain", "-6"}},
                          {"four.wav", "four.wav", {"--preset", dir / "data/mine.fxp"}}};
    for (const Line& line : lines) {
        std::vector<std::string> single = line.settings;
        single.insert(single.end(), common.begin(), common.end());
        EXPECT_TRUE(slurp(dir / ("data/wet/" + std::string(line.output))) ==
                    singleRun(single, dir / ("data/clips/" + std::string(line.input)), dir / "single.wav"))
            << line.output;
    }
    // With -o, the outputs go under that folder instead.
    args.insert(args.end(), {"-o", dir / "elsewhere"});
    ASSERT_EQ(runTool(args).status, 0);
    // The row's relative path is kept under the new folder: wet/four.wav becomes
    // elsewhere/wet/four.wav, with the same bytes as before.
    EXPECT_TRUE(slurp(dir / "elsewhere/wet/four.wav") == slurp(dir / "data/wet/four.wav"));
}

// ---- What is refused before anything is written ----

struct BatchRefusal {
    const char* name;
    // An empty string still writes a file, an empty one; null writes none. That is the difference
    // between empty_manifest and missing_manifest.
    const char* manifest;           // written as list.csv, if given
    std::vector<std::string> args;  // "@" starts a path inside the folder
    // A part of the expected line, found anywhere in it, so cases need not repeat the folder's
    // changing path.
    const char* message;
    // Most refusals are of the command line or the manifest's form and exit with 2. The unknown
    // preset and the folder given without -o exit with 1 and say so in their case.
    int status = 2;
};

void PrintTo(const BatchRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedBatch : public testing::TestWithParam<BatchRefusal> {};

// Puts an old output and an old report in place, runs the refused command, and checks that both
// are as they were. Refusals have to come before the first file is opened for writing, even when
// an earlier row of the manifest is in order.
TEST_P(RefusedBatch, SaysWhyInOneLineAndWritesNothing)
{
    const BatchRefusal& c = GetParam();
    TempDir dir;
    writeFloatFile(dir / "dry.wav", testInput(441, 44100, 2));
    writeFloatFile(dir / "other.wav", testInput(441, 44100, 2));
    fs::create_directories(dir / "wet");
    writeText(dir / "wet/dry.wav", "the old output");
    writeText(dir / "report.jsonl", "the old report\n");
    if (c.manifest) writeText(dir / "list.csv", c.manifest);
    std::vector<std::string> args;
    // The temporary folder's path is not known when the cases are built, so it is put in here:
    // @wet/dry.wav becomes that folder's wet/dry.wav, and other arguments pass unchanged.
    for (const auto& a : c.args) args.push_back(a[0] == '@' ? dir / a.substr(1) : a);
    // Each case also asks for a report, so that a tool which opened or emptied the report before
    // checking its arguments would be caught.
    args.insert(args.end(), {"--report", dir / "report.jsonl"});
    // Taken after the manifest is written, so list.csv is part of what must stay the same.
    const auto before = dir.names();
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(slurp(dir / "wet/dry.wav"), "the old output");
    EXPECT_EQ(slurp(dir / "report.jsonl"), "the old report\n");
    // The old output must still be alone in its folder: neither another row's output nor a partly
    // written file may be left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "wet"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, RefusedBatch,
    testing::Values(
        BatchRefusal{"no_output_column",
                     "input\ndry.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 1: its header has no output column"},
        BatchRefusal{"unknown_column",
                     "input,output,replaec\ndry.wav,wet/dry.wav,0.3\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 1: no column is called 'replaec'; did you mean replace?"},
        BatchRefusal{"column_twice",
                     "input,output,output\ndry.wav,a.wav,b.wav\n",
                     {"--manifest", "@list.csv"},
                     "the column output comes twice"},
        BatchRefusal{"value_out_of_range",
                     "input,output,wider\ndry.wav,wet/dry.wav,0.5\nother.wav,wet/other.wav,1.5\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 3: wider 1.5 is outside 0 to 1"},
        BatchRefusal{"value_not_a_number",
                     "input,output,gain\ndry.wav,wet/dry.wav,loud\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: gain wants a number, not 'loud'"},
        BatchRefusal{"value_with_a_line_break",
                     "input,output,gain\ndry.wav,wet/dry.wav,\"lo\nud\"\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: gain wants a number, not 'lo\\nud'"},
        BatchRefusal{"unterminated_quote",
                     "input,output\ndry.wav,wet/dry.wav\n\"other.wav,wet/other.wav\nthird.wav,x.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 3: a quoted field is never closed"},
        BatchRefusal{"stray_quote",
                     "input,output\ndry.wav,wet/d\"ry.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: a quote inside a field"},
        BatchRefusal{"fields_missing",
                     "input,output,replace\ndry.wav,wet/dry.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: has 2 fields where the header has 3"},
        BatchRefusal{"empty_output",
                     "input,output\ndry.wav,\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: its output is empty"},
        BatchRefusal{"duplicate_outputs",
                     "input,output\ndry.wav,wet/x.wav\nother.wav,wet/./x.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2 and line 3 both write"},
        BatchRefusal{"empty_manifest", "", {"--manifest", "@list.csv"}, "list.csv: is empty"},
        BatchRefusal{"missing_manifest", nullptr, {"--manifest", "@none.csv"}, "none.csv: No such file"},
        BatchRefusal{"unknown_preset",
                     "input,output,preset\ndry.wav,wet/dry.wav,Hal\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: no factory preset is called 'Hal'; did you mean Hall?",
                     1},
        BatchRefusal{"gain_and_normalize",
                     "input,output,gain\ndry.wav,wet/dry.wav,-3\n",
                     {"--normalize", "--manifest", "@list.csv"},
                     "list.csv line 2: its gain and --normalize exclude"},
        BatchRefusal{"manifest_and_files",
                     "input,output\ndry.wav,wet/dry.wav\n",
                     {"--manifest", "@list.csv", "@dry.wav"},
                     "--manifest names the files: give no others"},
        BatchRefusal{"standard_input_in_a_manifest",
                     "input,output\n-,wet/dry.wav\n",
                     {"--manifest", "@list.csv"},
                     "list.csv line 2: names files, not the standard input"},
        BatchRefusal{"shard_not_a_fraction", nullptr, {"--shard", "1", "-o", "@wet", "@dry.wav"}, "--shard is K/N"},
        BatchRefusal{"shard_beyond_its_count", nullptr, {"--shard", "3/3", "-o", "@wet", "@dry.wav"}, "not '3/3'"},
        BatchRefusal{"shard_of_none", nullptr, {"--shard", "0/0", "-o", "@wet", "@dry.wav"}, "not '0/0'"},
        BatchRefusal{"shard_negative", nullptr, {"--shard=-1/2", "-o", "@wet", "@dry.wav"}, "not '-1/2'"},
        BatchRefusal{
            "shard_without_batch", nullptr, {"--shard", "0/2", "@dry.wav", "@wet/dry.wav"}, "add -o DIR or --manifest"},
        BatchRefusal{"suffix_without_batch", nullptr, {"--suffix", "-wet", "@dry.wav", "@wet/dry.wav"}, "add -o DIR"},
        BatchRefusal{"suffix_with_a_slash", nullptr, {"--suffix", "a/b", "-o", "@wet", "@dry.wav"}, "takes no slash"},
        BatchRefusal{
            "channels_three", nullptr, {"--channels", "3", "-o", "@wet", "@dry.wav"}, "--channels 3 is outside 1 to 2"},
        BatchRefusal{"process_rate_too_low",
                     nullptr,
                     {"--process-rate", "500", "-o", "@wet", "@dry.wav"},
                     "--process-rate 500 is outside 1000 to 768000"},
        BatchRefusal{"process_rate_of_a_bypass",
                     nullptr,
                     {"--bypass", "--process-rate", "48000", "-o", "@wet", "@dry.wav"},
                     "takes no --process-rate"},
        BatchRefusal{"folder_without_output_folder",
                     nullptr,
                     {"@wet", "@out.wav"},
                     "is a folder; render the audio files under it with -o DIR",
                     1},
        BatchRefusal{"analyze_with_render_options",
                     nullptr,
                     {"--analyze", "@dry.wav", "--tail", "1"},
                     "takes only --plot, --report and --quiet"}),
    [](const testing::TestParamInfo<BatchRefusal>& info) { return info.param.name; });

// A folder that cannot be read, as a user who may not read it meets it (root reads every folder:
// the tool then runs as nobody).
TEST(Folders, OneThatCannotBeReadIsNamedAndNothingIsWritten)
{
    TempDir dir;
    makeTree(dir);
    // The other user must be able to enter the temporary folder, or the run would fail there and
    // not at spk1.
    chmod(dir.path.c_str(), 0755);
    chmod((dir / "corpus/spk1").c_str(), 0);
    fs::create_directories(dir / "wet");
    // Anyone may write here, so an empty folder at the end shows that the tool stopped by itself
    // and was not kept from writing.
    chmod((dir / "wet").c_str(), 0777);
    // For an ordinary user the prefix is empty and the tool runs directly, since mode 0 already
    // shuts that user out.
    const std::string nobody = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // Trying --version first tells a machine where the switch of user does not work from a tool
    // that fails on the folder.
    if (geteuid() == 0 && std::system((nobody + toolPath() + " --version >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "the tool cannot run as nobody here (setpriv, or a folder nobody may not enter)";
    const std::string command =
        nobody + toolPath() + " -o " + dir / "wet" + " " + dir / "corpus" + " 2>" + dir / "err.txt";
    const int status = std::system(command.c_str());
    // The mode is restored before the assertion, which would return from the test at once and
    // leave a folder that an ordinary user could not clear away.
    chmod((dir / "corpus/spk1").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    // std::system returns a wait status, not an exit code, so it has to be unpacked. The shell
    // passes on the tool's own exit code.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(slurp(dir / "err.txt"),
              "mistvale-render: cannot read the folder " + dir / "corpus/spk1" + ": Permission denied\n");
    EXPECT_TRUE(fs::is_empty(dir / "wet"));
}

// ---- Shards ----

TEST(Shards, SplitAManifestAndAFolderWithoutOverlapIntoTheBytesOfOneRun)
{
    // Renders each batch once whole and once as shards 0/2 and 1/2 into a common folder, then
    // compares the reports and the files. It does this for a manifest and for a folder, as each
    // builds its list of inputs in its own way.
    TempDir dir;
    makeTree(dir);
    std::string manifest = "input,output,replace\n";
    for (int i = 0; i < 5; ++i) {
        const std::string name = "m" + std::to_string(i) + ".wav";
        writeFloatFile(dir / name, testInput(441 * static_cast<std::size_t>(i + 1), 44100, 1));
        // Lengths run from 441 to 2205 frames and replace from 0.0 to 0.4, so no two rows give the
        // same output and a mix-up of rows would show.
        manifest += name + ",out/" + name + "," + std::to_string(0.1 * i) + "\n";
    }
    writeText(dir / "list.csv", manifest);
    for (const std::vector<std::string>& batch :
         {std::vector<std::string>{"--manifest", dir / "list.csv"}, std::vector<std::string>{dir / "corpus"}}) {
        SCOPED_TRACE(batch[0]);
        std::vector<std::string> whole = {"--tail", "0.05", "-o", dir / "whole", "--report", dir / "whole.jsonl"};
        whole.insert(whole.end(), batch.begin(), batch.end());
        ASSERT_EQ(runTool(whole).status, 0);
        // A multiset, because an input rendered by both shards would be reported twice, and a
        // plain set would hide that.
        std::multiset<std::string> reported;
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> part = {
                "--tail",          "0.05", "-o", dir / "parts", "--shard", std::to_string(k) + "/2", "--report",
                dir / "part.jsonl"};
            part.insert(part.end(), batch.begin(), batch.end());
            const ToolRun run = runTool(part);
            ASSERT_EQ(run.status, 0) << run.err;
            // Both shards write the same part.jsonl, so it has to be read before the next shard
            // replaces it.
            for (const Json& line : reportLines(slurp(dir / "part.jsonl"))) {
                Json same = line;
                // The output path is the one field that should differ between the runs. Its
                // leading parts folder is swapped for the whole folder so that the lines can be
                // compared as text.
                same["output"] = line["output"].get<std::string>().replace(0, (dir / "parts").size(), dir / "whole");
                reported.insert(same.dump());
            }
        }
        std::multiset<std::string> all;
        for (const Json& line : reportLines(slurp(dir / "whole.jsonl"))) all.insert(line.dump());
        // Equal multisets mean that no input is missing and none is done twice. The order of lines
        // is left out of it, since each shard reports only its share.
        EXPECT_EQ(reported, all);
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "whole")) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string relative = fs::relative(entry.path(), dir / "whole").string();
            EXPECT_TRUE(slurp(entry.path()) == slurp(dir / ("parts/" + relative))) << relative;
        }
        // The manifest batch is two arguments long and has five rows; the folder batch is one
        // argument and holds the tree's three audio files. The count also keeps the loop above
        // from passing on an empty folder.
        EXPECT_EQ(files, batch.size() == 2 ? 5u : 3u);
        // Both folders are cleared so that the second batch does not count or compare the files of
        // the first.
        fs::remove_all(dir / "whole");
        fs::remove_all(dir / "parts");
    }
}

// Shard 3 of 5 is a valid one, but with a single input there is nothing for it to do. Exit status
// 0 lets a script start more shards than there are inputs.
TEST(Shards, ThatHoldsNoInputSaysSoAndSucceeds)
{
    TempDir dir;
    writeFloatFile(dir / "a.wav", testInput(441, 44100, 2));
    const ToolRun run = runTool({"--shard", "3/5", "-o", dir / "out", dir / "a.wav"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "mistvale-render: shard 3/5 holds none of the 1 inputs: nothing to render\n");
    // is_empty throws for a path that does not exist, so this also expects the output folder to
    // have been made.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// ---- The report ----

TEST(Report, HoldsEveryOutputInTheBatchsOrderWithWhatTheFilesHold)
{
    // Three inputs, the middle one broken, run on three jobs, so they may finish in any order
    // while the report must keep the order given. The figures are then worked out again from the
    // rendered files.
    TempDir dir;
    writeFloatFile(dir / "a.wav", testInput(22050, 22050, 1, 0.0, 0.9));
    writeText(dir / "b.wav", "not audio at all\n");
    writeFloatFile(dir / "c.wav", testInput(4800, 48000, 2));
    // 12 dB multiplies by about 3.98, which takes samples over full scale, and double output
    // stores them unclipped. The peak and the count can then be checked from the file.
    const ToolRun run = runTool({"--gain",      "12",          "--bits",         "double", "--jobs",   "3",
                                 "--tail",      "0.5",         "--process-rate", "44100",  "--preset", "Room",
                                 "--replace",   "0.3",         "--report",       "-",      "-o",       dir / "out",
                                 dir / "a.wav", dir / "b.wav", dir / "c.wav"});
    EXPECT_EQ(run.status, 1);
    // With "-" the report goes to standard output, so it is read from there and must be the only
    // text on it.
    const auto lines = reportLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["input"], dir / "a.wav");
    EXPECT_EQ(lines[1]["input"], dir / "b.wav");
    EXPECT_EQ(lines[1]["status"], "failed");
    EXPECT_NE(lines[1]["error"].get<std::string>().find("not an audio file"), std::string::npos);
    // The two that were rendered; entry 1 is the failed one and has no output to read.
    for (std::size_t i : {0u, 2u}) {
        const Json& o = lines[i];
        SCOPED_TRACE(o.dump());
        const Audio out = readAudio(o["output"].get<std::string>());
        EXPECT_EQ(o["status"], "rendered");
        EXPECT_EQ(o["rates"]["input"], out.rate);
        EXPECT_EQ(o["rates"]["process"], 44100);
        EXPECT_EQ(o["rates"]["output"], out.rate);
        EXPECT_EQ(o["frames"]["output"], out.frames());
        // Taking off the 0.5 s tail, half the rate in frames, leaves the input's length: for
        // a.wav, 33075 - 11025 = 22050.
        EXPECT_EQ(o["frames"]["input"], out.frames() - out.rate / 2);
        EXPECT_EQ(o["channels"]["input"], i == 0 ? 1 : 2);
        EXPECT_EQ(o["channels"]["output"], 2);
        EXPECT_EQ(o["tail_cut"], false);
        EXPECT_EQ(o["settings"]["preset"], "Room");
        // The command line's 0.3 wins over the preset's own value, while filter, not given there,
        // comes from the preset.
        EXPECT_EQ(o["settings"]["replace"], 0.3);
        EXPECT_EQ(o["settings"]["filter"], 0.5);
        EXPECT_EQ(o["settings"]["gain_db"], 12.0);
        double peak = 0.0;
        std::uint64_t over = 0;
        for (const auto* channel : {&out.left, &out.right})
            for (double v : *channel) {
                peak = std::fmax(peak, std::fabs(v));
                // The comparison adds 1 or 0. It is strict, so a sample at exactly full scale does
                // not count as over.
                over += std::fabs(v) > 1.0;
            }
        EXPECT_NEAR(o["peak_dbfs"].get<double>(), 20.0 * std::log10(peak), 1e-9);
        EXPECT_EQ(o["samples_over_full_scale"], over);
    }
    // Without this the counts above could agree at zero and prove nothing.
    EXPECT_GT(lines[0]["samples_over_full_scale"].get<std::uint64_t>(), 0u);
}

TEST(Report, OfAnImpulseHoldsItsDecayTable)
{
    TempDir dir;
    const ToolRun run =
        runTool({"--impulse", "--rate", "22050", "--replace", "0.2", "--report", dir / "r.jsonl", dir / "ir.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = reportLines(slurp(dir / "r.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    const Json& decay = lines[0]["decay"];
    ASSERT_EQ(decay.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        const Json& channel = decay[c];
        EXPECT_EQ(channel["channel"], c == 0 ? "left" : "right");
        // The printed table must show the report's figures rounded to milliseconds: 0.5 in the
        // report is looked for as "0.500 s".
        for (const char* figure : {"edt_s", "t20_s", "t30_s"}) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f s", channel[figure].get<double>());
            EXPECT_NE(run.out.find(text), std::string::npos) << figure << " " << text;
        }
        EXPECT_TRUE(channel["integration"]["end_s"].is_number());
        // Bands that cannot be measured at this rate keep their key and hold null, so the size is
        // 7 at any rate and a reader can tell null from a missing band.
        EXPECT_EQ(channel["t30_bands_s"].size(), 7u);
        EXPECT_TRUE(channel["t30_bands_s"]["8000"].is_null()) << "beyond 11.025 kHz's Nyquist frequency";
        EXPECT_TRUE(channel["t30_bands_s"]["1000"].is_number());
    }
}

// ---- A response the user has ----

TEST(Analyze, GivesTheTableThatTheRenderGaveOfTheSameResponse)
{
    // Renders an impulse response, then has the tool analyze the file it wrote. Double samples
    // matter here: rounding to fewer bits would alter the response, and the figures might no
    // longer agree exactly.
    TempDir dir;
    for (const char* channels : {"2", "1"}) {
        SCOPED_TRACE(channels);
        const ToolRun rendered = runTool({"--impulse", "--channels", channels, "--replace", "0.1", "--bits", "double",
                                          "--report", dir / "rendered.jsonl", dir / "ir.wav"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const ToolRun analyzed =
            runTool({"--analyze", dir / "ir.wav", "--plot", dir / "ir.svg", "--report", dir / "analyzed.jsonl"});
        ASSERT_EQ(analyzed.status, 0) << analyzed.err;
        // The first line names the file and its rate, so it is checked by itself and cut off
        // before the tables are compared.
        EXPECT_EQ(analyzed.out.substr(0, analyzed.out.find('\n')), "Impulse response " + dir / "ir.wav" + ": 44100 Hz");
        // The same table below the header.
        EXPECT_EQ(analyzed.out.substr(analyzed.out.find('\n')), rendered.out.substr(rendered.out.find('\n')));
        // The printed table is rounded, so the report's decay figures are compared as well, at
        // full precision.
        EXPECT_EQ(reportLines(slurp(dir / "analyzed.jsonl"))[0]["decay"],
                  reportLines(slurp(dir / "rendered.jsonl"))[0]["decay"]);
        // The plot's label follows the channel count: one channel is called mono, and two include
        // one called right.
        EXPECT_NE(slurp(dir / "ir.svg").find(std::string(channels) == "1" ? "mono energy" : "right energy"),
                  std::string::npos);
    }
}

}  // namespace

}  // namespace mistvale::tests
