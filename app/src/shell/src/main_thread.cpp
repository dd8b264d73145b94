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

// Always queued, never run at once: g_main_context_invoke would run the work on the calling thread whenever
// no thread owns the main context, as after the main loop has ended.
void run_on_main_thread(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_queued, new std::function<void()>(std::move(work)), drop_queued);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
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
