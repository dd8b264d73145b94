#include <gtk/gtk.h>

#include <cstdlib>
#include <string_view>

#include "failure_line.h"
#include "kestova/shell.h"

namespace kestova::shell {
namespace {

constexpr const char* kStartupFailureTitle = "Kestova could not start";

// So that the path can be copied from it into a terminal or a file manager.
void make_message_selectable(GtkMessageDialog* dialog) {
  GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* item = labels; item != nullptr; item = item->next) {
    if (GTK_IS_LABEL(item->data)) gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
  }
  g_list_free(labels);
}

// Waits until the person closes the dialog (Close, Return or Escape). A path in the message may hold bytes that
// are not UTF-8, which a label would refuse whole; they are shown replaced instead.
void show_failure_dialog(std::string_view message) {
  gchar* shown = g_utf8_make_valid(message.data(), static_cast<gssize>(message.size()));
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                             kStartupFailureTitle);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shown);
  g_free(shown);
  make_message_selectable(GTK_MESSAGE_DIALOG(dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), kStartupFailureTitle);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

void fail_to_start(std::string_view message) {
  write_failure_line(message);
  if (gdk_display_get_default() != nullptr) show_failure_dialog(message);
  std::_Exit(101);
}

}  // namespace kestova::shell
