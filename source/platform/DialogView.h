#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The results a dialog ends with, as the buttons that end it are numbered.
inline constexpr int DialogOk = 1;
inline constexpr int DialogCancel = 2;

// What a dialog procedure sees of the dialog's controls, addressed by their numeric ids.
class DialogControls {
public:
    virtual ~DialogControls() = default;
    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual void endDialog(int result) = 0;
};

enum class DialogMessage { Initialise, Command };

// Handles one message (command: the id of the button, or DialogCancel for the close box and
// Escape). False leaves the message to the default handling.
using DialogProcedure = std::function<bool(DialogControls& controls, DialogMessage message, int command)>;

// True when there is a display to show a dialog on.
bool canShowDialogs();

// Shows the dialog of a compiled-in GtkBuilder file (its top window has the id "dialog", each
// control the id "control" followed by its number) and runs it modally until the procedure
// ends it. The result given to endDialog; nullopt, with the reason, when it cannot be shown.
std::optional<int> runDialog(const std::string& resourceName, const DialogProcedure& procedure, std::string* error);

} // namespace platform
