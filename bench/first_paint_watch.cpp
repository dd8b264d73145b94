// Waits until one pixel of the screen has a colour, as a person would see a thing drawn, and prints the wall
// clock then, in milliseconds since the epoch, so that the caller can subtract the time it started a program.
//   first_paint_watch X Y RRGGBB TIMEOUT_MS      (exit 1 when the colour never came)
// A channel may differ by a few steps: the X server's depth and the engine's rounding move colours slightly.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTolerance = 6;
constexpr int kPollMicroseconds = 5000;

struct Colour {
  int red, green, blue;
};

bool pixel_matches(GdkWindow* root, int x, int y, Colour wanted) {
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
  if (pixel == nullptr) return false;
  const guchar* p = gdk_pixbuf_read_pixels(pixel);
  const bool matches = std::abs(p[0] - wanted.red) <= kTolerance && std::abs(p[1] - wanted.green) <= kTolerance &&
                       std::abs(p[2] - wanted.blue) <= kTolerance;
  g_object_unref(pixel);
  return matches;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::strlen(argv[3]) != 6) {
    std::fputs("usage: first_paint_watch X Y RRGGBB TIMEOUT_MS\n", stderr);
    return 2;
  }
  gtk_init(&argc, &argv);
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const long rgb = std::strtol(argv[3], nullptr, 16);
  const Colour wanted{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
                      static_cast<int>(rgb & 0xff)};
  const gint64 deadline = g_get_monotonic_time() + std::atol(argv[4]) * 1000;
  GdkWindow* root = gdk_get_default_root_window();
  while (g_get_monotonic_time() < deadline) {
    if (pixel_matches(root, x, y, wanted)) {
      std::printf("%lld\n", static_cast<long long>(g_get_real_time() / 1000));
      return 0;
    }
    g_usleep(kPollMicroseconds);
  }
  return 1;
}
