/*
 * Turns the command line into a Settings and refuses options that do not fit together.
 * parseCommandLine declares the options and lets CLI11 store their texts; numbers stay strings, so
 * that an option left out can be told from one given, and number, numberWithin and wholeWithin
 * convert them later with complaints that name the option. checkCombination needs a Settings
 * already filled, converts no number, and sorts the run into one mode: analysis, no audio,
 * manifest, batch, generated signal or plain INPUT OUTPUT. A misfit goes to usageError, which this
 * code relies on not to return.
 */
#include "tools/command_line.h"

#include "tools/closest_match.h"
#include "tools/failure.h"
#include "tools/preset_choice.h"
#include "tools/render/audio_file.h"
#include "tools/render/containers.h"
#include "tools/render/stream_names.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mistvale::tools {

namespace {

// The help's last part. help2man writes the man page from the help: "Examples:" becomes its
// section, the other headings subsections of the options; a line of its own for each example
// and each description keeps them apart there.
const char* kFooter = R"(Rendering:
  After the input the plug-in gets silence until its output stays below -96 dBFS for half a
  second (at most 60 s), or for exactly --tail seconds. An output file is written to a temporary
  file beside it and renamed into place when complete; a FIFO, a character device or the
  standard output is written into. A .wav is a plain WAV, or RF64 when it cannot fit in 4 GiB.
  Integer samples are rounded to the nearest step, 8- and 16-bit ones after TPDF dither (with
  --dither none without it; --dither tpdf adds it to 24- and 32-bit ones). Samples beyond full
  scale are counted and said.

Batches:
  With -o DIR every input is rendered into DIR under its own name; an input that is a folder is
  walked, and each audio file under it (by its extension; hidden files and folders left out) is
  rendered into the same path under DIR, its folders made as needed. --manifest renders the lines
  of a CSV file (RFC 4180): a header names the columns, input and output, and any of replace,
  derez, filter, wider, dry_wet, preset and gain; an empty cell or a column left out takes the
  command line's value. Relative inputs are read from the manifest's folder, relative outputs
  written under -o DIR if given, else in the manifest's folder. --shard K/N takes the inputs K,
  K+N, K+2N, ... of the folders (sorted by byte order) or the manifest's lines, so that N runs
  anywhere split one batch, each output with the bytes a single run gives it. --report writes one
  JSON object per output, in the batch's order.

Presets:
  A preset is a factory preset's name or a preset file (a name with a slash or ending in .fxp).
  A file name not found as given is looked up in ~/.local/share/mistvale/presets,
  /usr/local/share/mistvale/presets and /usr/share/mistvale/presets, in that order. A saved
  preset is named after --preset-name, else after its file.

Exit status:
  0    done
  1    a render failed: an input, the plug-in or an output (in a batch, any of its files)
  2    the command line cannot be carried out as given: an unknown option, a value out of
       range, options that exclude each other, audio bound for a terminal
  130  interrupted (129 and 143 for SIGHUP and SIGTERM); the old outputs are left as they were

Examples:
  mistvale-render dry.wav wet.wav
      render a file at the default settings (in build/demo, where the demo renders its dry.wav)
  mistvale-render --preset Hall --dry-wet 0.3 dry.wav hall.wav
      a factory preset, one value changed
  mistvale-render --replace 0.1 --bits 16 --normalize dry.wav loud.wav
      16-bit output, its peak at -1 dBFS
  mistvale-render -o verb/ --jobs 4 dry.wav wet.wav
      several files side by side, into verb/
  mistvale-render --preset Room --channels 1 --process-rate 44100 -o wet/ corpus/
      every audio file under corpus/, mono, the same room at any rate
  mistvale-render --manifest corpus.csv -o wet/ --shard 0/3 --report wet/report-0.jsonl
      the first of three shards of a manifest, with a report
  mistvale-render --analyze room.wav --plot room.png
      the decay table and plot of an impulse response you have
  mistvale-render --type flac - - < dry.wav > wet.flac
      the standard input to the standard output
  mistvale-render --impulse --rate 48000 --plot ir.png ir.wav
      the impulse response, its decay table and its plot
  mistvale-render --replace 0.7 --save-preset long.fxp
      a preset named "long", as hosts save them
  mistvale-render --list-presets
      the factory presets)";

// The option a mistyped one is nearest to, for CLI11's complaint about arguments it did not expect.
std::string unknownOption(const CLI::App& app, int argc, char** argv)
{
    // The names are collected with their dashes, long and short, because the words compared with
    // them come straight from argv.
    std::vector<std::string> known;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
        for (const std::string& name : option->get_snames()) known.push_back("-" + name);
    }
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // After a bare -- the words are positional, so a later one with a dash is a file name and
        // not a mistyped option.
        if (word == "--") break;
        // A lone - stands for the standard input or output, and a word without a dash is a file or
        // an option's value.
        if (word.size() < 2 || word[0] != '-') continue;
        // A value may hang on the option after an equals sign: --tial=2 is looked up as --tial,
        // one swap away from --tail. Without the sign, find gives npos and substr keeps the whole
        // word.
        word = word.substr(0, word.find('='));
        if (std::find(known.begin(), known.end(), word) != known.end()) continue;
        const std::string near = closestMatch(word, known);
        // The first unknown word ends the search. It is named even when no known option is near
        // enough for a hint.
        return "unknown option " + word + (near.empty() ? "" : "; did you mean " + near + "?");
    }
    // Empty tells parseCommandLine that no unknown word was found, so that CLI11's own message is
    // shown instead.
    return "";
}

}  // namespace

double number(const std::string& option, const std::string& text)
{
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "3dB" stops at the d and is refused. Empty text needs its
    // own test, since strtod then stops at the terminating null and would give 0. ERANGE catches
    // 1e999, and isfinite the words "inf" and "nan", which strtod accepts.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
        usageError(option + " wants a number, not '" + text + "'");
    return value;
}

// Both ends belong to the range. NaN would pass both comparisons, being neither below nor above,
// but number has refused it by then.
double numberWithin(const std::string& option, const std::string& text, double low, double high)
{
    const double value = number(option, text);
    if (value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, " is outside %g to %g", low, high);
        usageError(option + " " + text + range);
    }
    return value;
}

// The text is read as a double first, so 1e3 and 4.0 are accepted as 1000 and 4, while 2.5 is
// refused because its floor is 2. The range is checked before the cast, which is undefined for a
// value that a long cannot hold.
long wholeWithin(const std::string& option, const std::string& text, long low, long high)
{
    const double value = numberWithin(option, text, static_cast<double>(low), static_cast<double>(high));
    if (value != std::floor(value)) usageError(option + " wants a whole number, not '" + text + "'");
    return static_cast<long>(value);
}

// parseCommandLine registers the parameters' options under this name, so changing a parameter's
// symbol changes the command line too.
std::string optionName(const Parameter& p)
{
    std::string name = "--";
    for (const char* c = p.symbol; *c; ++c) name += *c == '_' ? '-' : *c;
    return name;
}

// The options are bound to the fields of s by reference and filled by parse. A field whose option
// is not given keeps what it held: in a fresh Settings that is nullopt for the optional ones, and
// "32" and "512" for precision and block, where a default typed out cannot be told from none.
int parseCommandLine(int argc, char** argv, Settings& s)
{
    CLI::App app{"Renders audio through the Mistvale plug-in file, as a host does, and measures its impulse "
                 "response.",
                 "mistvale-render"};
    app.footer(kFooter);
    app.get_formatter()->column_width(34);
    // The positional words are kept in the order given. checkCombination depends on that when it
    // takes the last of them as the output.
    app.add_option("FILES", s.files,
                   "INPUT OUTPUT; OUTPUT alone with --signal or --impulse; inputs (files or folders) with -o; - is "
                   "the standard input or output")
        ->type_name("");
    app.add_option("-o,--output-dir", s.outputDir,
                   "render every input into this folder, under its own name (a folder's files under their paths)")
        ->type_name("DIR");
    app.add_option("--suffix", s.suffix, "with -o: added to every output's name, before its extension")
        ->type_name("TEXT");
    app.add_option("--manifest", s.manifest, "render the lines of a CSV manifest, each with its own settings")
        ->type_name("FILE.csv");
    app.add_option("--shard", s.shard, "of a batch or manifest, only the inputs K, K+N, K+2N, ... (K from 0)")
        ->type_name("K/N");
    app.add_option("--jobs", s.jobs, "files rendered side by side in a batch (default: the cores)")->type_name("N");
    app.add_option("--report", s.report, "one JSON object per output into this file (JSON Lines; - for stdout)")
        ->type_name("FILE");
    // The list of types comes from containerTypes, so the help follows that function rather than a
    // second list kept here.
    app.add_option("--type", s.type, "the output's container, whatever its name: " + containerTypes())
        ->type_name("TYPE");
    app.add_option("--plugin", s.plugin, "the plug-in file (default: the build's, the install's, then the VST folders)")
        ->type_name("FILE");
    app.add_flag("--info", s.info, "show what a host sees of the plug-in with these settings, and which file");
    // This is an ordinary flag: parse only records it, and the caller has to act on s.version.
    app.add_flag("--version", s.version, "print the tool's version");
    app.add_flag("--list-presets", s.listPresets, "list the factory presets");
    app.add_option("--signal", s.signal, "render a generated signal: impulse, noise, silence or demo")
        ->type_name("KIND");
    app.add_option("--seconds", s.seconds, "length of the generated signal (default 4)")->type_name("S");
    app.add_option("--rate", s.rate, "sample rate of a generated signal or impulse (default 44100)")->type_name("HZ");
    app.add_flag("--impulse", s.impulse, "render the impulse response and print its decay times");
    app.add_option("--analyze", s.analyze, "print the decay times of an impulse-response file, render nothing")
        ->type_name("FILE");
    app.add_option(
           "--plot", s.plot,
           "with --impulse or --analyze: draw waveforms, decay curves and energy into a .png, .svg or .pdf file")
        ->type_name("FILE");
    app.add_option("--save-preset", s.savePreset, "write the settings as a preset and render nothing")
        ->type_name("FILE.fxp");
    app.add_option("--preset-name", s.presetName, "the name --save-preset gives the preset (default: the file's)")
        ->type_name("NAME");
    app.add_option("--preset", s.preset, "a factory preset's name, or a preset file, applied first")
        ->type_name("NAME|FILE");
    // One option for each parameter of the plug-in. The index ties s.parameters[i] to
    // kParameters[i], so both arrays must keep the same order. The help buffer can be reused on
    // each turn because CLI11 takes the description as a string of its own.
    for (int i = 0; i < kParameterCount; ++i) {
        char help[96];
        std::snprintf(help, sizeof help, "\"%s\", %g to %g", kParameters[i].name,
                      static_cast<double>(kParameters[i].minimum), static_cast<double>(kParameters[i].maximum));
        app.add_option(optionName(kParameters[i]), s.parameters[i], help)->type_name("V");
    }
    app.add_option("--precision", s.precision, "32: processReplacing, 64: processDoubleReplacing (default 32)")
        ->type_name("32|64");
    app.add_option("--bits", s.bits, "output samples: 8, 16, 24, 32, float or double (default float, else 24 or 16)")
        ->type_name("B");
    app.add_option("--channels", s.channels, "output channels: 2, or 1 for the mean of the two (default 2)")
        ->type_name("1|2");
    app.add_option("--process-rate", s.processRate,
                   "run the plug-in at this rate: the input resampled to it, the output back (default: the input's)")
        ->type_name("HZ");
    app.add_option("--dither", s.dither, "none or tpdf, before integer samples are rounded (default tpdf for 8 and 16)")
        ->type_name("KIND");
    app.add_option("--block", s.block, "frames per processing call (default 512)")->type_name("N");
    app.add_option("--tail", s.tail, "render exactly this much after the input, instead of until quiet")
        ->type_name("S");
    app.add_option("--gain", s.gain, "scale the output by this many decibels")->type_name("DB");
    app.add_flag("--normalize", s.normalize, "bring the output's peak to --peak (a second pass)");
    app.add_option("--peak", s.peak, "the peak --normalize brings the output to (default -1 dBFS)")->type_name("DB");
    app.add_flag("--quiet", s.quiet, "no progress bar");
    app.add_flag("--bypass", s.bypass, "write the input or signal as it is, through no plug-in and with no tail");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // For a call for help, exit prints the help text and returns 0, which the caller passes on
        // as the exit status.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11 has already given up here, so argv is searched again for a word that explains the
        // failure better than its message does.
        const std::string unknown = unknownOption(app, argc, argv);
        usageError((unknown.empty() ? std::string(e.what()) : unknown) + " (see --help)");
    }
    // No exit status is negative, so -1 can mean that the run should go on.
    return -1;
}

// The order of the checks matters. Analysis comes first and returns, then come the rules between
// pairs of options, whatever the mode, and last the modes with the files each one takes. Every
// mode returns once its files fit, so what follows can count on the earlier modes being ruled out.
void checkCombination(const Settings& s)
{
    const bool generated = s.signal.has_value() || s.impulse;
    // A manifest counts as a batch even without -o, so the checks below that need an output folder
    // test outputDir itself.
    const bool batch = s.outputDir.has_value() || s.manifest.has_value();
    // Analysis reads its one file from the option's own value, so even a positional file is too
    // much here.
    if (s.analyze) {
        const bool others =
            !s.files.empty() || batch || generated || s.info || s.savePreset || s.listPresets || s.bypass || s.preset ||
            s.tail || s.gain || s.normalize || s.channels || s.processRate || s.type || s.bits || s.dither || s.jobs ||
            s.shard || s.suffix ||
            std::any_of(std::begin(s.parameters), std::end(s.parameters), [](const auto& p) { return p.has_value(); });
        if (others)
            usageError("--analyze measures a file and renders nothing: it takes only --plot, --report and --quiet");
        // The names are compared as typed. A report to "-" is left out, because it goes to the
        // standard output and not to a file.
        if (s.report && s.plot && *s.report != "-" && *s.report == *s.plot)
            usageError("--report and --plot name one file");
        return;
    }
    if (s.signal && s.impulse) usageError("--signal and --impulse exclude each other");
    if (s.plot && !s.impulse) usageError("--plot draws an impulse response: add --impulse (or --analyze FILE)");
    if (s.seconds && !s.signal) usageError("--seconds sets the length of a --signal");
    // Either kind of generated signal may set the rate, whereas --seconds above goes with --signal
    // alone.
    if (s.rate && !generated) usageError("--rate is for --signal and --impulse; an input file brings its own rate");
    if (s.peak && !s.normalize) usageError("--peak is the level of --normalize: add --normalize");
    if (s.gain && s.normalize) usageError("--gain and --normalize exclude each other: --normalize sets the level");
    if (s.jobs && !batch) usageError("--jobs is for a batch: add -o DIR");
    if (s.shard && !batch) usageError("--shard splits a batch: add -o DIR or --manifest");
    if (s.suffix && !s.outputDir) usageError("--suffix names the outputs of -o DIR: add -o DIR");
    // This applies even when -o is given along with the manifest, a pair that is otherwise allowed
    // and only moves relative outputs into that folder.
    if (s.suffix && s.manifest) usageError("--suffix names the outputs of -o DIR; a manifest names its own");
    // A slash would turn the end of the file's name into a folder, and the output would land
    // somewhere else.
    if (s.suffix && s.suffix->find('/') != std::string::npos)
        usageError("--suffix is added to a file's name: it takes no slash, not '" + *s.suffix + "'");
    if (s.processRate && s.bypass) usageError("--bypass writes the signal as it is: it takes no --process-rate");
    if (s.report && (s.info || s.savePreset || s.listPresets))
        usageError("--report tells of rendered outputs: --info, --save-preset and --list-presets render none");
    // The last positional word is the output, in INPUT OUTPUT as well as in OUTPUT alone. The test
    // for empty files must stay ahead of back(), which is undefined on an empty vector.
    if (s.report && standardDescriptor(*s.report, 1) == 1 && !batch && !s.files.empty() &&
        standardDescriptor(s.files.back(), 1) == 1)
        usageError("--report and the audio would both go to the standard output");
    if (s.presetName && !s.savePreset) usageError("--preset-name names the preset of --save-preset: add --save-preset");
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the places.
    if (s.presetName && (s.presetName->empty() || s.presetName->size() > kProgramNameLength))
        usageError("--preset-name takes 1 to " + std::to_string(kProgramNameLength) + " characters, not " +
                   std::to_string(s.presetName->size()));
    // --signal is not in this list: a generated signal can be written with --bypass, while
    // --impulse cannot.
    if (s.bypass && (s.info || s.savePreset || s.impulse || s.preset || s.tail || s.gain || s.normalize))
        usageError("--bypass writes the signal as it is: it takes no --info, --save-preset, --impulse, --preset, "
                   "--tail, --gain or --normalize");
    const bool noAudio = s.info || s.savePreset || s.listPresets;
    if (noAudio) {
        // These three do not exclude each other here. With several given, the message names the
        // first in this order.
        const std::string what = s.info ? "--info" : s.savePreset ? "--save-preset" : "--list-presets";
        if (!s.files.empty() || batch) usageError(what + " takes no audio files");
        if (generated) usageError(what + " renders nothing");
        return;
    }
    // The manifest has to be handled before the general batch case, because batch is true for it
    // too and that case demands positional inputs, which a manifest forbids.
    if (s.manifest) {
        if (generated) usageError("--manifest renders its input files; --signal and --impulse write one OUTPUT");
        if (!s.files.empty()) usageError("--manifest names the files: give no others (" + s.files.front() + ")");
        return;
    }
    if (batch) {
        if (generated) usageError("-o renders input files; --signal and --impulse write one OUTPUT");
        // outputDir can be dereferenced here: a manifest has returned above, so only -o can have
        // made this a batch.
        if (s.files.empty()) usageError("give the input files or folders to render into " + *s.outputDir);
        // Only the exact word "-" is looked for, and one among many inputs is enough to refuse the
        // batch.
        if (std::count(s.files.begin(), s.files.end(), "-") > 0)
            usageError("a batch reads files, not the standard input");
        return;
    }
    if (generated) {
        // The signal takes the place of INPUT, so the single word is the output. files[0] below
        // depends on this check.
        if (s.files.size() != 1)
            usageError("give one OUTPUT file with " + std::string(s.impulse ? "--impulse" : "--signal"));
        // The decay table would be mixed into the audio bytes if both went to the standard output.
        if (s.impulse && standardDescriptor(s.files[0], 1) == 1)
            usageError("--impulse prints its table on the standard output: give a file as OUTPUT");
        return;
    }
    // Three or more words get their own message, since they suggest a batch without its -o. The
    // next check is then left with none or one, and words its complaint for each.
    if (s.files.size() > 2) usageError("too many files: give INPUT OUTPUT, or -o DIR before several inputs");
    if (s.files.size() != 2)
        usageError(s.files.empty() ? "nothing to do: give INPUT OUTPUT, or see --help"
                                   : "give both INPUT and OUTPUT (or --signal KIND OUTPUT, or --impulse OUTPUT)");
}

}  // namespace mistvale::tools
