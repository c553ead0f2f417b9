#pragma once

#include <optional>
#include <string>

#include "platform/DialogView.h"

class GLWindow;

// Numeric ids of the launch dialog's controls.
namespace LaunchControl {
constexpr int Start = platform::DialogOk;
constexpr int Quit = platform::DialogCancel;
constexpr int NoSound = 1002;
constexpr int SixteenBit = 1003;
constexpr int ThirtyTwoBit = 1004;
constexpr int Log = 1005;
constexpr int Resolution = 1007;
constexpr int Fullscreen = 1011;
} // namespace LaunchControl

// The dialog's logic, apart from its view: the initial states come from the window record,
// and Start writes the choices back into it. True when the message was handled.
bool launchDialogProc(GLWindow& window, platform::DialogControls& controls, platform::DialogMessage message,
                      int command);

// Runs the real dialog on the record; the button that ended it, or nullopt with the reason.
std::optional<int> runLaunchDialog(GLWindow& window, std::string* error);
