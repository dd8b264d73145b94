#include "main_thread.h"

#include <glib.h>

#include <exception>
#include <string>

#include "kestova/shell.h"

namespace kestova::shell {
namespace {

gboolean run_queued(gpointer data) {
  guarded("main-thread task", *static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

void drop_queued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main_thread(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(work)),
                             drop_queued);
}

void guarded(std::string_view where, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& unexpected) {
    fail_unexpectedly(std::string(where) + ": " + unexpected.what());
  } catch (...) {
    fail_unexpectedly(std::string(where) + ": unknown failure");
  }
}

}  // namespace kestova::shell
