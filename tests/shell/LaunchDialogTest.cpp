/*
 * Drives launchDialogProc with fake controls and a GLWindow record. Initialise must copy the
 * record into the controls' states. Start must copy the states back and end the dialog with
 * DialogOk. Quit must end it with DialogCancel and leave the record as it was. Each test gets the
 * start defaults in SetUp, may change the record, and calls initialise before any command.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "media/GLWindow.h"
#include "shell/LaunchDialog.h"

namespace {

// The dialog's controls as plain state, with the radio pair behaving as one group.
class FakeControls : public platform::DialogControls {
public:
    // An id never set counts as unchecked, since the map has no entry for it.
    bool isChecked(int id) const override
    {
        auto it = checked.find(id);
        return it != checked.end() && it->second;
    }
    void setChecked(int id, bool on) override
    {
        // Checking either bit-depth radio first clears both, so checking 16-bit leaves 32-bit off.
        // Unchecking one leaves the other as it was.
        if (on && (id == LaunchControl::SixteenBit || id == LaunchControl::ThirtyTwoBit)) {
            checked[LaunchControl::SixteenBit] = false;
            checked[LaunchControl::ThirtyTwoBit] = false;
        }
        checked[id] = on;
    }
    // Records the result instead of closing anything, so tests can tell OK from cancel and from no
    // ending at all.
    void endDialog(int result) override { ended = result; }

    std::map<int, bool> checked;
    std::optional<int> ended;
};

// The record as DemoSystem::init leaves it before showing the dialog.
void setStartDefaults(GLWindow& window)
{
    window.bits = 32;
    window.fullscreen = true;
    window.sound = true;
    window.width = 1024;
    window.height = 768;
    window.log = false;
}

class LaunchDialog : public ::testing::Test {
protected:
    void SetUp() override { setStartDefaults(window); }

    // Initialise must report the message as handled.
    void initialise() { EXPECT_TRUE(launchDialogProc(window, controls, platform::DialogMessage::Initialise, 0)); }
    bool command(int id) { return launchDialogProc(window, controls, platform::DialogMessage::Command, id); }

    GLWindow window;
    FakeControls controls;
};

TEST_F(LaunchDialog, OpensWithTheDefaultChoices)
{
    initialise();
    const std::map<int, bool> expected{
        {LaunchControl::Fullscreen, true}, {LaunchControl::Resolution, true}, {LaunchControl::ThirtyTwoBit, true},
        {LaunchControl::SixteenBit, false}, {LaunchControl::NoSound, false},   {LaunchControl::Log, false}};
    for (const auto& [id, on] : expected) {
        EXPECT_EQ(controls.isChecked(id), on) << "control " << id;
    }
    EXPECT_FALSE(controls.ended.has_value());
}

TEST_F(LaunchDialog, StartUntouchedPlays32BitFullscreenWithSoundAndNoLog)
{
    // A size other than the default is set so that the test shows Start writes 1024 x 768 rather
    // than keeping what the record held.
    window.width = 640;
    window.height = 480;
    initialise();
    EXPECT_TRUE(command(LaunchControl::Start));
    EXPECT_EQ(controls.ended, platform::DialogOk);
    EXPECT_EQ(window.bits, 32);
    EXPECT_TRUE(window.fullscreen);
    EXPECT_TRUE(window.sound);
    EXPECT_FALSE(window.log);
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
}

struct ChoiceCase {
    const char* name;
    int control;
    bool checked;
    bool (*holds)(const GLWindow&);
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& item)
{
    return out << item.name;
}

// Each case changes one control after initialise, and holds checks the record field that choice
// should set; unchecking Fullscreen, for one, must leave fullscreen false.
class LaunchDialogChoice : public LaunchDialog, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LaunchDialogChoice, StartWritesTheChoiceIntoTheRecord)
{
    initialise();
    controls.setChecked(GetParam().control, GetParam().checked);
    command(LaunchControl::Start);
    EXPECT_TRUE(GetParam().holds(window));
}

INSTANTIATE_TEST_SUITE_P(
    LaunchDialog, LaunchDialogChoice,
    ::testing::Values(ChoiceCase{"SixteenBit", LaunchControl::SixteenBit, true, [](const GLWindow& w) { return w.bits == 16; }},
                      ChoiceCase{"NoSound", LaunchControl::NoSound, true, [](const GLWindow& w) { return !w.sound; }},
                      ChoiceCase{"Windowed", LaunchControl::Fullscreen, false, [](const GLWindow& w) { return !w.fullscreen; }},
                      ChoiceCase{"Log", LaunchControl::Log, true, [](const GLWindow& w) { return w.log; }}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(LaunchDialog, CommandLineFlagsChangeTheInitialChoices)
{
    window.bits = 16;
    window.fullscreen = false;
    window.sound = false;
    window.log = true;
    initialise();
    EXPECT_TRUE(controls.isChecked(LaunchControl::SixteenBit));
    EXPECT_FALSE(controls.isChecked(LaunchControl::ThirtyTwoBit));
    EXPECT_FALSE(controls.isChecked(LaunchControl::Fullscreen));
    EXPECT_TRUE(controls.isChecked(LaunchControl::NoSound));
    EXPECT_TRUE(controls.isChecked(LaunchControl::Log));
}

// Quit, the close box and Escape all arrive as the cancel command.
TEST_F(LaunchDialog, QuitEndsWithCancelAndKeepsTheRecord)
{
    initialise();
    controls.setChecked(LaunchControl::NoSound, true);
    EXPECT_TRUE(command(LaunchControl::Quit));
    EXPECT_EQ(controls.ended, platform::DialogCancel);
    // Cancel copies nothing back: sound stays on though NoSound was ticked.
    EXPECT_TRUE(window.sound);
}

TEST_F(LaunchDialog, OtherCommandsAreLeftToTheDefaultHandling)
{
    initialise();
    // The Log command is not handled here. The procedure returns false and does not end the
    // dialog.
    EXPECT_FALSE(command(LaunchControl::Log));
    EXPECT_FALSE(controls.ended.has_value());
}

} // namespace
