/*
 * Connects the launch dialog's controls to a GLWindow record. On the initialise message the
 * controls are set from the record's fullscreen, bits, sound and log fields. On Start the checked
 * states are read back into the record, and the dialog ends with OK. Quit ends it with Cancel, and
 * any other command is reported as unhandled.
 */
#include "shell/LaunchDialog.h"

#include "media/FrameLayout.h"
#include "media/GLWindow.h"

namespace {

constexpr const char* DialogResource = "launch-dialog.ui";

void initialise(const GLWindow& window, platform::DialogControls& controls)
{
    controls.setChecked(LaunchControl::Fullscreen, window.fullscreen);
    // The only resolution there is; the control stays disabled.
    controls.setChecked(LaunchControl::Resolution, true);
    // Any depth other than 16 shows as 32-bit; a record with 24 bits gets ThirtyTwoBit checked.
    const bool sixteen = window.bits == 16;
    // The chosen radio first, so that the pair is never left without a checked one.
    controls.setChecked(sixteen ? LaunchControl::SixteenBit : LaunchControl::ThirtyTwoBit, true);
    controls.setChecked(sixteen ? LaunchControl::ThirtyTwoBit : LaunchControl::SixteenBit, false);
    // The control is the inverse of the field, so checked means sound off.
    controls.setChecked(LaunchControl::NoSound, !window.sound);
    controls.setChecked(LaunchControl::Log, window.log);
}

void accept(GLWindow& window, platform::DialogControls& controls)
{
    window.log = controls.isChecked(LaunchControl::Log);
    window.sound = !controls.isChecked(LaunchControl::NoSound);
    window.fullscreen = controls.isChecked(LaunchControl::Fullscreen);
    // Width and height change only while Resolution is checked; otherwise the record keeps its
    // size.
    if (controls.isChecked(LaunchControl::Resolution)) {
        window.width = ScriptPixelsWide;
        window.height = ScriptPixelsHigh;
    }
    if (controls.isChecked(LaunchControl::SixteenBit)) {
        window.bits = 16;
    }
    // This test comes last, so 32 wins if both were somehow checked; if neither is, bits keeps its
    // old value.
    if (controls.isChecked(LaunchControl::ThirtyTwoBit)) {
        window.bits = 32;
    }
    // The record is written before the dialog ends, so the caller reads the new values.
    controls.endDialog(platform::DialogOk);
}

} // namespace

bool launchDialogProc(GLWindow& window, platform::DialogControls& controls, platform::DialogMessage message,
                      int command)
{
    // Initialise is decided by the message alone, whatever command comes with it.
    if (message == platform::DialogMessage::Initialise) {
        initialise(window, controls);
        return true;
    }
    switch (command) {
    case LaunchControl::Start:
        accept(window, controls);
        return true;
    case LaunchControl::Quit:
        controls.endDialog(platform::DialogCancel);
        return true;
    default:
        return false;
    }
}

std::optional<int> runLaunchDialog(GLWindow& window, std::string* error)
{
    return platform::runDialog(
        DialogResource,
        [&window](platform::DialogControls& controls, platform::DialogMessage message, int command) {
            return launchDialogProc(window, controls, message, command);
        },
        error);
}
