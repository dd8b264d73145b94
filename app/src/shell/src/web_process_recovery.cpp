/*
 * Puts a hidden notice bar above the web view and acts when the web process ends.
 * on_web_process_terminated asks the budget: if it grants, the page is loaded again at once and
 * the bar says so; if not, the bar offers a button, whose press arrives in on_notice_response.
 * Both handlers work on one Recovery, created in with_web_process_recovery and owned by the view's
 * signal connection.
 */
#include "web_process_recovery.h"

#include "main_thread.h"
#include "reload_budget.h"

namespace kestova::shell {
namespace {

constexpr const char* kReloadedText = "The page stopped unexpectedly and was reloaded.";
constexpr const char* kStoppedText = "The page stopped unexpectedly again. Reload it when you are ready.";
constexpr const char* kReloadLabel = "Reload";
// Positive, because GTK's own response ids, such as the one the bar's close button sends, are
// negative.
constexpr int kReloadResponse = 1;

// The widget pointers are borrowed from the widget tree; the address is a copy of its own, needed
// for as long as the view lives.
struct Recovery {
  WebKitWebView* view;
  std::string page_uri;
  GtkInfoBar* bar;
  GtkLabel* text;
  GtkWidget* reload_button;
  ReloadBudget budget;
};

void show_notice(Recovery& recovery, const char* text, bool offer_reload) {
  gtk_label_set_text(recovery.text, text);
  // Set on every notice, since a button left from an earlier one would otherwise stay beside the
  // text that says the page was already reloaded.
  gtk_widget_set_visible(recovery.reload_button, offer_reload);
  gtk_widget_show(GTK_WIDGET(recovery.bar));
  gtk_info_bar_set_revealed(recovery.bar, TRUE);
}

void hide_notice(Recovery& recovery) {
  gtk_info_bar_set_revealed(recovery.bar, FALSE);
  gtk_widget_hide(GTK_WIDGET(recovery.bar));
}

// Loads the stored address instead of asking the view to reload, so the result does not depend on
// where the view was when its process ended.
void reload(Recovery& recovery) { webkit_web_view_load_uri(recovery.view, recovery.page_uri.c_str()); }

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  guarded("web process ended", [&] {
    // Only the program itself ends the process on purpose, and then it wants no new one.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto& recovery = *static_cast<Recovery*>(data);
    // take records the grant as it answers, so it is called once for each ended process.
    if (recovery.budget.take(ReloadBudget::Clock::now())) {
      show_notice(recovery, kReloadedText, false);
      reload(recovery);
    } else {
      show_notice(recovery, kStoppedText, true);
    }
  });
}

void on_notice_response(GtkInfoBar*, int response, gpointer data) {
  guarded("notice answer", [&] {
    auto& recovery = *static_cast<Recovery*>(data);
    hide_notice(recovery);
    // A reload asked for by the person neither consults the budget nor counts against it. Closing
    // the bar only hides it and leaves the page stopped.
    if (response == kReloadResponse) reload(recovery);
  });
}

void drop_recovery(gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }

GtkInfoBar* new_notice_bar(GtkLabel* text) {
  auto* bar = GTK_INFO_BAR(gtk_info_bar_new());
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  gtk_label_set_line_wrap(text, TRUE);
  gtk_label_set_xalign(text, 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), GTK_WIDGET(text));
  gtk_widget_show(GTK_WIDGET(text));
  // The window's show_all must leave it hidden until something has happened.
  gtk_widget_set_no_show_all(GTK_WIDGET(bar), TRUE);
  gtk_info_bar_set_revealed(bar, FALSE);
  return bar;
}

}  // namespace

GtkWidget* with_web_process_recovery(WebKitWebView* view, std::string page_uri) {
  auto* text = GTK_LABEL(gtk_label_new(nullptr));
  GtkInfoBar* bar = new_notice_bar(text);
  GtkWidget* reload_button = gtk_info_bar_add_button(bar, kReloadLabel, kReloadResponse);
  // Kept out of show_all as well, so that show_notice alone decides whether the button is seen.
  gtk_widget_set_no_show_all(reload_button, TRUE);
  auto* recovery = new Recovery{view, std::move(page_uri), bar, text, reload_button, {}};

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(bar), FALSE, FALSE, 0);
  // The view takes all the space left over, while the bar gets only its own height and, when
  // hidden, none.
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), recovery);
  // Of the two connections that share the Recovery, only this one frees it, when the view's
  // handlers are taken apart.
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery,
                        drop_recovery, GConnectFlags{});
  return box;
}

}  // namespace kestova::shell
