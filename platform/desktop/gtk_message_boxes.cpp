/*
 * Each box is a modal GTK dialog that run_box builds, runs until it is answered and destroys. show
 * and ask_yes_no differ only in the buttons they ask for and in what they make of the answer.
 * run_box keeps a Copied on its own stack, which on_key reads and marks while the dialog is up, so
 * run_box knows afterwards whether the clipboard needs storing. The wait is a nested GTK main
 * loop, so timers and idle work go on behind an open box.
 */
#include "platform/desktop/gtk_message_boxes.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>

namespace vantrel::platform {

namespace {

constexpr const char* kTitle = "Vantrel";

GtkMessageType message_type(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error: return GTK_MESSAGE_ERROR;
        case BoxIcon::Warning: return GTK_MESSAGE_WARNING;
        case BoxIcon::Information: return GTK_MESSAGE_INFO;
    }
    return GTK_MESSAGE_INFO;
}

struct Copied {
    std::string text;
    bool copied = false;
};

// Ctrl+C copies the whole message, whatever part of it is selected.
gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer data) {
    // The mask leaves out Caps Lock and Num Lock, so they don't disturb the shortcut, while
    // Ctrl+Shift+C compares unequal. Caps Lock turns the key value into a capital, hence the two
    // values tested below.
    const bool control = (key->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
    if (!control || (key->keyval != GDK_KEY_c && key->keyval != GDK_KEY_C)) return FALSE;
    auto* copied = static_cast<Copied*>(data);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, copied->text.data(), static_cast<gint>(copied->text.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    copied->copied = true;
    // TRUE ends the signal here; otherwise the focused label's own Ctrl+C would replace the copy
    // with just its selection.
    return TRUE;
}

void make_selectable(GtkWidget* widget, gpointer) {
    if (GTK_IS_LABEL(widget)) gtk_label_set_selectable(GTK_LABEL(widget), TRUE);
}

gint run_box(BoxIcon icon, std::string_view text, GtkButtonsType buttons) {
    Copied copied{std::string(text)};
    // The text goes in as an argument to "%s", so a percent sign in a message is not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(icon), buttons, "%s",
                                               copied.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_container_foreach(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                          make_selectable, nullptr);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(on_key), &copied);
    const gint answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // The program may end right after the box: a clipboard manager keeps the copy.
    if (copied.copied) gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    while (gtk_events_pending()) gtk_main_iteration();
    return answer;
}

}  // namespace

void GtkMessageBoxes::show(BoxIcon icon, std::string_view text) { run_box(icon, text, GTK_BUTTONS_OK); }

bool GtkMessageBoxes::ask_yes_no(BoxIcon icon, std::string_view text) {
    // Closing the box or pressing Escape gives another response than Yes, so it counts as No.
    return run_box(icon, text, GTK_BUTTONS_YES_NO) == GTK_RESPONSE_YES;
}

}  // namespace vantrel::platform
