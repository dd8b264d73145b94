// A blank WebKitGTK window of the program's size and background, showing a page of one colour: the web
// engine's own weight and first paint, to which the program's window is compared in the same run.
//   blank_window      (under a display; ends when its window is closed or it is killed)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// The body's colour is what first_paint_watch waits for.
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"UTF-8\"><title>Blank</title></head>"
    "<body style=\"margin:0;background:#01529a\"></body></html>";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 850);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  const GdkRGBA background{0x11 / 255.0, 0x1c / 255.0, 0x29 / 255.0, 1.0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
