// The factory presets as a VST3 host finds and chooses them: one unit holding one program list
// of the presets (IUnitInfo), and the program-change parameter whose steps are its programs.
// Choosing one, through the controller or at a frame of a process call, sounds as the VST 2.4
// plug-in given the preset's five values there; the program chosen comes back with the state.
#include "product/factory_presets.h"
#include "tests/vst3/vst3_plugin_under_test.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace mistvale::tests {

namespace {

constexpr ParamID kProgramId = 101;
constexpr int32 kPresets = kFactoryPresetCount;

std::string ascii(const TChar* text)
{
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

double normalized(int program)
{
    return static_cast<double>(program) / (kPresets - 1);
}

std::vector<Automation> presetAutomation(std::size_t frame, const FactoryPreset& preset)
{
    std::vector<Automation> automation;
    for (ParamID id = 0; id < 5; ++id) automation.push_back({frame, id, preset.values[id]});
    return automation;
}

}  // namespace

TEST(Vst3Programs, OneUnitHoldingTheListOfTheFactoryPresets)
{
    auto plugin = newVst3Instance();
    IUnitInfo* units = plugin->unitInfo();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo unit;
    std::memset(&unit, 0x55, sizeof unit);
    ASSERT_EQ(units->getUnitInfo(0, &unit), kResultOk);
    EXPECT_EQ(unit.id, 0);
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(ascii(unit.name), "Mistvale");
    EXPECT_GE(unit.programListId, 0);
    for (int32 index : {1, -1}) EXPECT_EQ(units->getUnitInfo(index, &unit), kInvalidArgument) << index;
    EXPECT_EQ(units->getUnitInfo(0, nullptr), kInvalidArgument);

    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list;
    ASSERT_EQ(units->getProgramListInfo(0, &list), kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    EXPECT_EQ(ascii(list.name), "Factory presets");
    EXPECT_EQ(list.programCount, kPresets);
    EXPECT_EQ(units->getProgramListInfo(1, &list), kInvalidArgument);
    EXPECT_EQ(units->getProgramListInfo(0, nullptr), kInvalidArgument);

    for (int32 i = 0; i < kPresets; ++i) {
        String128 name;
        std::fill(std::begin(name), std::end(name), u'#');
        ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
        EXPECT_EQ(ascii(name), kFactoryPresets[i].name);
        EXPECT_NE(units->hasProgramPitchNames(list.id, i), kResultOk);
        EXPECT_NE(units->getProgramInfo(list.id, i, "MusicalInstrument", name), kResultOk);
    }
    String128 name;
    for (const auto& [listId, index] : {std::pair{list.id, kPresets}, {list.id, -1}, {list.id + 1, 0}, {-1, 0}})
        EXPECT_EQ(units->getProgramName(listId, index, name), kInvalidArgument) << listId << ", " << index;
    EXPECT_EQ(units->getProgramName(list.id, 0, nullptr), kInvalidArgument);

    EXPECT_EQ(units->getSelectedUnit(), 0);
    EXPECT_EQ(units->selectUnit(0), kResultOk);
    EXPECT_NE(units->selectUnit(1), kResultOk);
    UnitID byBus = 7;
    EXPECT_NE(units->getUnitByBus(kAudio, kInput, 0, 0, &byBus), kResultOk);
    vst3host::MemoryStream data;
    EXPECT_NE(units->setUnitProgramData(list.id, 0, &data), kResultOk);
}

// The parameter's steps are the programs: their names as its texts both ways, and the step of any
// value as the program, a float-rounded one included.
TEST(Vst3Programs, TheProgramChangeNamesItsSteps)
{
    auto plugin = newVst3Instance();
    IEditController& c = plugin->controller();
    formats::vst3::ParameterInfo info;
    ASSERT_EQ(c.getParameterInfo(6, &info), kResultOk);
    ASSERT_EQ(info.id, kProgramId);
    EXPECT_EQ(info.stepCount, kPresets - 1);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags & (1 << 15), 1 << 15);  // kIsProgramChange
    EXPECT_EQ(info.flags & 8, 8);                // kIsList
    EXPECT_EQ(info.flags & 2, 0);                // never read-only
    for (int p = 0; p < kPresets; ++p) {
        for (double value : {normalized(p), static_cast<double>(static_cast<float>(normalized(p)))}) {
            String128 text;
            ASSERT_EQ(c.getParamStringByValue(kProgramId, value, text), kResultOk);
            EXPECT_EQ(ascii(text), kFactoryPresets[p].name) << value;
            EXPECT_EQ(c.normalizedParamToPlain(kProgramId, value), p);
        }
        EXPECT_EQ(c.plainParamToNormalized(kProgramId, p), normalized(p));
        std::u16string typed(kFactoryPresets[p].name, kFactoryPresets[p].name + std::strlen(kFactoryPresets[p].name));
        double back = -1.0;
        ASSERT_EQ(c.getParamValueByString(kProgramId, typed.data(), &back), kResultOk);
        EXPECT_EQ(back, normalized(p));
    }
    const struct {
        double value;
        int program;
    } steps[] = {{-1.0, 0}, {std::nan(""), 0}, {0.124, 0}, {0.126, 1}, {0.999, 7}, {2.0, 7}};
    for (const auto& s : steps) {
        String128 text;
        ASSERT_EQ(c.getParamStringByValue(kProgramId, s.value, text), kResultOk);
        EXPECT_EQ(ascii(text), kFactoryPresets[s.program].name) << s.value;
    }
    for (const char* refused : {"hall", "Hall ", "", "3", "Init"}) {
        std::u16string typed(refused, refused + std::strlen(refused));
        double back = -1.0;
        EXPECT_EQ(c.getParamValueByString(kProgramId, typed.data(), &back), kResultFalse) << refused;
        EXPECT_EQ(back, -1.0);
    }
}

// Chosen through the controller: the five values are the preset's at once, the host is told to
// read them all again, and the sound is the VST 2.4 plug-in's given those values.
TEST(Vst3Programs, ChoosingAProgramThroughTheControllerLoadsItsValues)
{
    const Stereo<float> in = noise<float>(4096, 17);
    for (int p = 0; p < kPresets; ++p) {
        SCOPED_TRACE(kFactoryPresets[p].name);
        reseedRuntime(23);
        auto plugin = startedVst3Instance();
        reseedRuntime(23);
        auto vst2 = newInstance();
        plugin->handler().restartFlags = 0;
        ASSERT_EQ(plugin->controller().setParamNormalized(kProgramId, normalized(p)), kResultOk);
        EXPECT_EQ(plugin->handler().restartFlags, kParamValuesChanged);
        EXPECT_EQ(plugin->parameter(kProgramId), normalized(p));
        for (ParamID id = 0; id < 5; ++id) EXPECT_EQ(plugin->parameter(id), kFactoryPresets[p].values[id]);
        setAll(*vst2, kFactoryPresets[p].values);
        EXPECT_TRUE(sameBits(runVst3(*plugin, in), run(*vst2, in)));
    }
}

// Chosen in a process call: the values change at the program's frame, as the VST 2.4 plug-in's
// given there; the host hears the five values at that frame among the output changes.
TEST(Vst3Programs, AProgramChangeInAProcessCallLoadsItsValuesAtItsFrame)
{
    const Stereo<float> in = noise<float>(6000, 18);
    const struct {
        std::size_t frame;
        double value;
        int program;
        std::vector<Automation> after;  // later in the same block, or in later blocks
    } cases[] = {
        {0, normalized(3), 3, {}},
        {700, normalized(6), 6, {}},
        {1500, static_cast<double>(static_cast<float>(normalized(1))), 1, {}},
        {2047, 1.0, 7, {}},
        {300, std::nan(""), 0, {}},
        {1000, normalized(4), 4, {{1200, 0, 0.9}, {3000, 2, 0.1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + ": " + kFactoryPresets[c.program].name);
        reseedRuntime(29);
        auto plugin = startedVst3Instance();
        reseedRuntime(29);
        auto vst2 = newInstance();
        std::vector<Automation> automation = {{c.frame, kProgramId, c.value}};
        automation.insert(automation.end(), c.after.begin(), c.after.end());
        std::vector<Automation> expected = presetAutomation(c.frame, kFactoryPresets[c.program]);
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_TRUE(sameBits(runVst3(*plugin, in, {1024}, automation), runVst2(*vst2, in, {1024}, expected)));
        EXPECT_EQ(plugin->parameter(kProgramId), normalized(c.program));
    }

    // What the host hears back of a change at frame 300 of a 512-frame block.
    auto plugin = startedVst3Instance();
    vst3host::ParameterChangeList changes, heard;
    changes.add(kProgramId, 300, normalized(5));
    float buffer[2][512] = {};
    float* channels[] = {buffer[0], buffer[1]};
    ASSERT_EQ(plugin->process(channels, channels, 512, &changes, nullptr, &heard), kResultOk);
    ASSERT_EQ(heard.getParameterCount(), 5);
    for (int32 q = 0; q < 5; ++q) {
        IParamValueQueue* queue = heard.getParameterData(q);
        ASSERT_EQ(queue->getParameterId(), static_cast<ParamID>(q));
        ASSERT_EQ(queue->getPointCount(), 1);
        int32 offset = -1;
        ParamValue value = -1;
        ASSERT_EQ(queue->getPoint(0, &offset, &value), kResultOk);
        EXPECT_EQ(offset, 300);
        EXPECT_EQ(value, kFactoryPresets[5].values[q]);
    }
}

// The program chosen last is saved with the state; restoring a state never loads a program's
// values (the state holds the values as they were), so choosing a program and then restoring the
// state from before puts every value back, the program's included.
TEST(Vst3Programs, TheProgramChosenComesBackWithTheStateAndLoadsNothing)
{
    auto plugin = newVst3Instance();
    ASSERT_EQ(plugin->controller().setParamNormalized(kProgramId, normalized(2)), kResultOk);
    plugin->controller().setParamNormalized(0, 0.123);
    const std::vector<unsigned char> saved = plugin->state();
    std::vector<double> before;
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 100u, 101u}) before.push_back(plugin->parameter(id));

    ASSERT_EQ(plugin->controller().setParamNormalized(kProgramId, normalized(7)), kResultOk);
    ASSERT_EQ(plugin->setState(saved), kResultOk);
    std::vector<double> after;
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 100u, 101u}) after.push_back(plugin->parameter(id));
    EXPECT_EQ(after, before);
    EXPECT_EQ(plugin->parameter(0), 0.123f);  // not Plate's value
    EXPECT_EQ(plugin->state(), saved);

    auto reopened = newVst3Instance();
    ASSERT_EQ(reopened->setState(saved), kResultOk);
    EXPECT_EQ(reopened->parameter(kProgramId), normalized(2));
    EXPECT_EQ(reopened->parameter(0), 0.123f);
}

}  // namespace mistvale::tests
