/*
 * Runs a modal dialog loaded from a compiled GtkBuilder resource and lets a caller's procedure
 * drive it. runDialog loads ResourcePrefix plus the given name, needs a window object named
 * "dialog", and wires push buttons named "control" plus a number to send that number as a Command,
 * while the close box and Escape send DialogCancel. The procedure gets Initialise first, then the
 * Commands, and reads or sets check boxes through the same names. It ends the dialog with
 * endDialog, which stores the code and quits the local main loop. After that the window is
 * destroyed, pending events are drained and the code is returned.
 */
#include "platform/DialogView.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "platform/CompiledResources.h"
#include "platform/ProgramIcon.h"

namespace platform {

namespace {

// Builder ids of controls are this prefix followed by the control number, so "control7" is control
// 7; both the toggle lookup and the push-button wiring depend on it.
constexpr const char* ControlPrefix = "control";
// Object-data key under which each push button keeps its control number for onButtonClicked.
constexpr const char* ControlIdKey = "demoplayer-control-id";

class GtkDialogControls : public DialogControls {
public:
    GtkDialogControls(GtkBuilder* builder, GMainLoop* loop) : builder(builder), loop(loop) {}

    bool isChecked(int id) const override
    {
        GtkToggleButton* button = toggle(id);
        return button != nullptr && gtk_toggle_button_get_active(button) != FALSE;
    }

    void setChecked(int id, bool checked) override
    {
        if (GtkToggleButton* button = toggle(id)) {
            gtk_toggle_button_set_active(button, checked ? TRUE : FALSE);
        }
    }

    void endDialog(int code) override
    {
        // The result is stored before the loop quits; runDialog also checks it after Initialise,
        // so a code set there skips the loop entirely.
        result = code;
        g_main_loop_quit(loop);
    }

    std::optional<int> result;

private:
    // Null for an unknown number or a control that is not a toggle button, so isChecked then
    // reports false and setChecked does nothing.
    GtkToggleButton* toggle(int id) const
    {
        const std::string name = ControlPrefix + std::to_string(id);
        GObject* object = gtk_builder_get_object(builder, name.c_str());
        return object != nullptr && GTK_IS_TOGGLE_BUTTON(object) ? GTK_TOGGLE_BUTTON(object) : nullptr;
    }

    GtkBuilder* builder;
    GMainLoop* loop;
};

// Handed to every signal callback as user data; it lives on runDialog's stack, which outlives the
// window because the window is destroyed before runDialog returns.
struct DialogRun {
    const DialogProcedure* procedure;
    GtkDialogControls* controls;

    void command(int id) const { (*procedure)(*controls, DialogMessage::Command, id); }
};

void onButtonClicked(GtkButton* button, gpointer data)
{
    const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), ControlIdKey));
    static_cast<DialogRun*>(data)->command(id);
}

// The close box asks to cancel; the window stays until the procedure ends the dialog.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<DialogRun*>(data)->command(DialogCancel);
    // TRUE keeps the default handler from destroying the window.
    return TRUE;
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* key, gpointer data)
{
    if (key->keyval != GDK_KEY_Escape) {
        // Other keys go on to the default handling.
        return FALSE;
    }
    static_cast<DialogRun*>(data)->command(DialogCancel);
    return TRUE;
}

// Push buttons report their number when clicked; check boxes and radio buttons only keep state.
void connectPushButtons(GtkBuilder* builder, DialogRun* run)
{
    GSList* objects = gtk_builder_get_objects(builder);
    for (GSList* item = objects; item != nullptr; item = item->next) {
        GObject* object = G_OBJECT(item->data);
        // Check and radio buttons are toggle buttons, which are buttons too, so the second test is
        // what leaves them out.
        if (!GTK_IS_BUTTON(object) || GTK_IS_TOGGLE_BUTTON(object)) {
            continue;
        }
        const char* name = gtk_buildable_get_name(GTK_BUILDABLE(object));
        const std::size_t prefixLength = std::strlen(ControlPrefix);
        if (name == nullptr || std::strncmp(name, ControlPrefix, prefixLength) != 0) {
            continue;
        }
        // The digits after the prefix give the number, e.g. "control12" gives 12; a suffix with no
        // leading digits gives 0.
        const int id = std::atoi(name + prefixLength);
        g_object_set_data(object, ControlIdKey, GINT_TO_POINTER(id));
        g_signal_connect(object, "clicked", G_CALLBACK(onButtonClicked), run);
    }
    // Frees only the list; the objects stay the builder's.
    g_slist_free(objects);
}

void applyIcon(GtkWindow* window)
{
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(ProgramIconResource, nullptr)) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
}

// Processes whatever is queued without blocking, so the destroyed window is gone from the screen
// before runDialog returns.
void drainEvents()
{
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

} // namespace

bool canShowDialogs()
{
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

std::optional<int> runDialog(const std::string& resourceName, const DialogProcedure& procedure, std::string* error)
{
    if (!canShowDialogs()) {
        *error = "no display to show the dialog on";
        return std::nullopt;
    }
    useCompiledResources();
    const std::string path = ResourcePrefix + resourceName;
    GtkBuilder* builder = gtk_builder_new();
    GError* failure = nullptr;
    if (gtk_builder_add_from_resource(builder, path.c_str(), &failure) == 0) {
        *error = failure->message;
        g_error_free(failure);
        g_object_unref(builder);
        return std::nullopt;
    }
    GObject* top = gtk_builder_get_object(builder, "dialog");
    if (top == nullptr || !GTK_IS_WINDOW(top)) {
        *error = path + " has no window named dialog";
        g_object_unref(builder);
        return std::nullopt;
    }
    GtkWindow* window = GTK_WINDOW(top);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GtkDialogControls controls(builder, loop);
    DialogRun run{&procedure, &controls};
    connectPushButtons(builder, &run);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &run);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &run);
    applyIcon(window);

    procedure(controls, DialogMessage::Initialise, 0);
    gtk_widget_show_all(GTK_WIDGET(window));
    // The loop ends only through endDialog, so a dialog whose procedure never calls it keeps
    // running.
    if (!controls.result) {
        g_main_loop_run(loop);
    }
    gtk_widget_destroy(GTK_WIDGET(window));
    g_main_loop_unref(loop);
    g_object_unref(builder);
    drainEvents();
    return controls.result;
}

} // namespace platform
