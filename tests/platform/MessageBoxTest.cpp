/*
 * Checks how the platform dialogs behave with no display. Message boxes still write each message
 * to stderr as "caption: text" on a line of its own. A dialog cannot run without a display.
 */
#include <gtest/gtest.h>

#include "platform/DialogView.h"
#include "platform/MessageBox.h"
#include "support/LoadedProduction.h"

namespace {

TEST(MessageBox, EveryMessageAlsoGoesToStderrAsOneCaptionedLine)
{
    useHeadlessDisplay();
    ::testing::internal::CaptureStderr();
    platform::showMessage("ERROR", "Window Creation Error.", platform::MessageIcon::Exclamation);
    // With no display to ask, the yes-or-no question is answered yes.
    EXPECT_TRUE(platform::askYesNo("Aurel GL", "Use Windowed Mode Instead?", platform::MessageIcon::Exclamation));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: Window Creation Error.\nAurel GL: Use Windowed Mode Instead?\n");
}

TEST(DialogView, WithoutADisplayTheDialogCannotBeShown)
{
    useHeadlessDisplay();
    EXPECT_FALSE(platform::canShowDialogs());
    std::string error;
    bool called = false;
    const auto result = platform::runDialog(
        "launch-dialog.ui",
        [&called](platform::DialogControls&, platform::DialogMessage, int) { return called = true; }, &error);
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(called);
    // The error must name the missing display.
    EXPECT_NE(error.find("display"), std::string::npos) << error;
}

} // namespace
