#include "kestova/program.h"

namespace kestova {

void focus_main_window(shell::AppHandle& app, const std::vector<std::string>&, const std::string&) {
  std::unique_ptr<shell::WindowHandle> window = app.get_window("main");
  if (!window) return;
  // Each request stands alone: a failure is ignored and the next one is still made.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace kestova
