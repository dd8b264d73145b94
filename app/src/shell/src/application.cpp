#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "file_dialogs.h"
#include "kestova/shell.h"
#include "main_thread.h"
#include "main_window.h"
#include "schemes.h"
#include "web_process_memory.h"
#include "web_storage.h"

namespace kestova::shell {
namespace {

class GtkWindowHandle final : public WindowHandle {
 public:
  GtkWindowHandle(GtkWindow* window, std::string activation_token)
      : window_(window), activation_token_(std::move(activation_token)) {}

  Status unminimize() override {
    gtk_window_deiconify(window_);
    return {};
  }
  Status show() override {
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  }
  Status set_focus() override {
    if (activation_token_.empty()) {
      gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
    } else {
      gtk_window_set_startup_id(window_, activation_token_.c_str());  // also takes a _TIME start-up time
      gtk_window_present(window_);
    }
    return {};
  }

 private:
  GtkWindow* window_;
  std::string activation_token_;
};

// Everything the running application owns; lives on run()'s stack until the loop ends.
struct Shell : AppHandle {
  AppContext context;
  RunOptions options;
  SingleInstanceCallback single_instance;
  bool dialogs = false;
  SetupHook setup;
  WindowEventListener window_events;
  ManagedState managed;
  CommandRoutes routes;
  WebKitWebContext* web_context = nullptr;
  MainWindow main;
  std::string activation_token;  // of the hand-over being handled
  bool start_failed = false;     // the set-up hook failed: only its message is left, nothing to hand over to

  explicit Shell(AppContext app_context) : context(std::move(app_context)) {}

  std::unique_ptr<WindowHandle> get_window(std::string_view label) override {
    if (label != context.window.label || main.window == nullptr) return nullptr;
    return std::make_unique<GtkWindowHandle>(main.window, activation_token);
  }

  std::string window_label_of(WebKitWebView* view) const {
    return view != nullptr && view == main.view ? std::string(context.window.label) : std::string();
  }
};

// WebKit opens an inspector without authentication on the address in either variable, and script evaluated
// there reaches every command; only automation, which drives the window through one, may keep them.
void clear_inspector_variables() {
  for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) g_unsetenv(name);
}

// WebKit paints a composited page's tiles partly through GL. Where GL is software (no GPU, a virtual machine, a
// remote desktop), those painting threads now and then crash the page's process, and GL painting costs that process
// well over 100 MiB. The window is drawn without compositing; were it ever composited, its tiles would still be
// painted on the CPU. A value set in the environment stays.
void paint_on_the_cpu() { g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE); }

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer shell) {
  return static_cast<Shell*>(shell)->main.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  guarded("automation start", [&] {
    auto* shell = static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(shell->context.product_name).c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), shell);
  });
}

// Local storage and caches under folders of the identifier, so a renamed binary finds the same storage.
WebKitWebsiteDataManager* new_data_manager(const WebStorageFolders& folders) {
  return webkit_website_data_manager_new("base-data-directory", folders.data.c_str(), "base-cache-directory",
                                         folders.cache.c_str(), nullptr);
}

void create_web_context(Shell& shell) {
  Result<WebStorageFolders> folders = prepare_web_storage(shell.context.identifier);
  if (!folders) fail_to_start("Failed to setup app: " + folders.error());
  WebKitWebsiteDataManager* data_manager = new_data_manager(*folders);
  WebKitMemoryPressureSettings* pressure = new_memory_pressure_settings(kWebProcessMemoryPressure);
  shell.web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                                      "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data_manager);
  register_asset_scheme(shell.web_context, &shell.context.assets);
  register_ipc_scheme(shell.web_context, &shell.routes,
                      [&shell](WebKitWebView* view) { return shell.window_label_of(view); });
  if (shell.options.automation) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
}

void connect_routes(Shell& shell, CommandHandler handler) {
  shell.routes.managed = &shell.managed;
  shell.routes.handler = std::move(handler);
  if (!shell.dialogs) return;
  shell.routes.open_dialog = [&shell](const CommandCall& call, CommandReply reply) {
    show_open_dialog(shell.main.window, call, std::move(reply));
  };
  shell.routes.save_dialog = [&shell](const CommandCall& call, CommandReply reply) {
    show_save_dialog(shell.main.window, call, std::move(reply));
  };
}

// The first start of the session: the window, then the set-up hook.
void start_primary(Shell& shell, GtkApplication* app) {
  create_web_context(shell);
  MainWindowEvents events;
  events.close_requested = [&shell] {
    if (shell.window_events) shell.window_events(WindowEvent::CloseRequested, shell.managed);
  };
  events.destroyed = [&shell] { shell.main = {}; };
  shell.main = create_main_window(app, shell.web_context, shell.context, shell.options.automation, std::move(events));
  if (shell.setup) {
    Status ready = shell.setup(shell.managed);
    if (ready) return;
    // The page cannot work without what the hook sets up: only the failure is left to show.
    shell.start_failed = true;
    gtk_widget_hide(GTK_WIDGET(shell.main.window));
    fail_to_start("Failed to setup app: " + ready.error());
  }
}

std::string platform_text(GApplicationCommandLine* line, const char* key) {
  GVariant* data = g_application_command_line_get_platform_data(line);
  if (data == nullptr) return {};
  const char* value = nullptr;
  std::string text;
  if (g_variant_lookup(data, key, "&s", &value) && value != nullptr) text = value;
  g_variant_unref(data);
  return text;
}

// A later start handed its command line over to this, the running copy.
void take_hand_over(Shell& shell, GApplicationCommandLine* line) {
  std::vector<std::string> arguments;
  gchar** argv = g_application_command_line_get_arguments(line, nullptr);
  for (gchar** at = argv; at != nullptr && *at != nullptr; ++at) arguments.emplace_back(*at);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(line);
  shell.activation_token = platform_text(line, "activation-token");
  if (shell.activation_token.empty()) shell.activation_token = platform_text(line, "desktop-startup-id");
  if (shell.single_instance) shell.single_instance(shell, arguments, cwd == nullptr ? std::string() : cwd);
  shell.activation_token.clear();
}

int on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer data) {
  guarded("start-up", [&] {
    auto* shell = static_cast<Shell*>(data);
    if (g_application_command_line_get_is_remote(line)) {
      // While the failure's dialog waits, a later start must not show the hidden window again.
      if (!shell->start_failed) take_hand_over(*shell, line);
    } else if (shell->main.window == nullptr) {
      start_primary(*shell, GTK_APPLICATION(app));
    }
  });
  return 0;
}

std::string display_failure_text() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* name = g_getenv(variable);
    if (name != nullptr && *name != '\0') return std::string("cannot open display: ") + name;
  }
  return "cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set";
}

// gtk_init ends the process by itself when there is no display; checking first lets start-up report it.
Status open_display(const std::string& identifier) {
  if (!gtk_init_check(nullptr, nullptr)) return make_error(display_failure_text());
  // Left alone, GTK capitalises the name's first letter for the class; the desktop entry names it as it is.
  gdk_set_program_class(identifier.c_str());
  return {};
}

}  // namespace

Builder& Builder::single_instance(SingleInstanceCallback callback) {
  single_instance_ = std::move(callback);
  return *this;
}
Builder& Builder::dialogs() {
  dialogs_ = true;
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::on_window_event(WindowEventListener listener) {
  window_events_ = std::move(listener);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

Status Builder::run(AppContext context, RunOptions options) {
  if (!options.automation) clear_inspector_variables();
  paint_on_the_cpu();
  // Before GTK reads it: the X11 class and the Wayland app id then carry the identifier that the desktop entry
  // and the icon are named after, not the executable's file name.
  const std::string identifier(context.identifier);
  g_set_prgname(identifier.c_str());
  if (Status opened = open_display(identifier); !opened) return opened;
  Shell shell(std::move(context));
  shell.options = std::move(options);
  shell.single_instance = single_instance_;
  shell.dialogs = dialogs_;
  shell.setup = setup_;
  shell.window_events = window_events_;
  connect_routes(shell, commands_);

  GtkApplication* app = gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &shell);

  std::vector<char*> argv;
  for (std::string& argument : shell.options.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app), static_cast<int>(argv.size()) - 1, argv.data());
  if (status != 0) return make_error("the application ended with status " + std::to_string(status));
  return {};
}

}  // namespace kestova::shell
