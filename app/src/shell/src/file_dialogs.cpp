/*
 * Shows GTK's native choosers for the page and turns the user's choice into the JSON answer of the
 * call. Both show functions read the options, refuse a malformed call at once, then build the
 * chooser and return without waiting for the user. Meanwhile the reply sits in a heap-allocated
 * ShownDialog, which the response handler takes over, answers through and frees.
 */
#include "file_dialogs.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "chosen_path.h"
#include "kestova/common/utf8.h"
#include "main_thread.h"

namespace kestova::shell {
namespace {

using nlohmann::json;

// What a shown dialog answers through, and whether it may answer several paths.
struct ShownDialog {
  CommandReply reply;
  bool multiple = false;
};

std::string invalid_options(const CommandCall& call, std::string_view reason) {
  return "invalid args `options` for command `" + call.name + "`: " + std::string(reason);
}

// The `options` object of the call, or the error text.
Result<json> read_options(const CommandCall& call) {
  // With exceptions off, a parse failure yields a discarded value, which is not an object, so the
  // next test catches broken JSON as well.
  json arguments = json::parse(call.arguments, nullptr, false);
  if (!arguments.is_object()) return make_error(invalid_options(call, "expected a JSON object of arguments"));
  const auto found = arguments.find("options");
  if (found == arguments.end() || !found->is_object()) {
    return make_error(invalid_options(call, "expected an object"));
  }
  return *found;
}

// A missing option and one of the wrong type both count as empty; only a missing `options` object
// fails the call.
std::string text_option(const json& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag_option(const json& options, const char* key) {
  const auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

constexpr std::string_view kNotUnicode = "The chosen path is not valid Unicode and cannot be used here.";

// GIO gives no path for a file without a local one; the result is then the empty text.
std::string file_path(GFile* file) {
  char* path = g_file_get_path(file);
  std::string text = path == nullptr ? std::string() : collapse_repeated_slashes(path);
  g_free(path);
  return text;
}

// The chosen paths as the page receives them. A Linux name is any bytes, the page's text is Unicode: a path
// that is not valid UTF-8 cannot be shown or sent back unchanged, so it is refused rather than altered.
Result<json> chosen_paths(GtkFileChooser* chooser, bool multiple) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) paths.push_back(file_path(G_FILE(item->data)));
  // The caller owns both the list and its files, so both are released once the paths are copied
  // out.
  g_slist_free_full(files, g_object_unref);
  // Checked before any JSON is built, because dumping a string that is not UTF-8 throws. One bad
  // path refuses the whole choice.
  for (const std::string& path : paths) {
    if (!is_valid_utf8(path)) return make_error(std::string(kNotUnicode));
  }
  // The shape follows the option, not the number chosen: a single pick of "/a" is ["/a"] with
  // `multiple` and "/a" without.
  if (multiple) return json(paths);
  if (paths.empty()) return json(nullptr);
  return json(paths.front());
}

CommandAnswer dialog_answer(GtkNativeDialog* dialog, gint response, bool multiple) {
  // Cancelling or closing the dialog is a successful call with a null answer, not an error.
  if (response != GTK_RESPONSE_ACCEPT) return CommandAnswer{true, "null"};
  Result<json> paths = chosen_paths(GTK_FILE_CHOOSER(dialog), multiple);
  if (!paths) return failure_answer(paths.error());
  return CommandAnswer{true, paths->dump()};
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership of the state that the show function released to the signal, so it is freed on
  // every way out.
  std::unique_ptr<ShownDialog> state(static_cast<ShownDialog*>(data));
  guarded("file dialog", [&] { state->reply(dialog_answer(dialog, response, state->multiple)); });
  // Drops the reference from creating the chooser, which kept it alive while shown. It must come
  // after the answer, which reads the files from it.
  g_object_unref(dialog);
}

void add_filters(GtkFileChooser* chooser, const json& options) {
  const auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const json& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
    const auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const json& extension : *extensions) {
        // Extensions come without the dot: "png" becomes the pattern "*.png".
        if (extension.is_string()) gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, const std::string& title, GtkFileChooserAction action) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // A chooser without a current folder opens on "Recent", where a typed path is not taken.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
  return chooser;
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const CommandCall& call, CommandReply reply) {
  Result<json> options = read_options(call);
  if (!options) return reply(failure_answer(options.error()));
  const bool directory = flag_option(*options, "directory");
  // From here the state holds the reply, so only the response handler can answer the call.
  auto* state = new ShownDialog{std::move(reply), flag_option(*options, "multiple")};
  GtkFileChooserNative* chooser = new_chooser(
      parent, text_option(*options, "title"),
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), state->multiple);
  add_filters(GTK_FILE_CHOOSER(chooser), *options);
  // Connected before the dialog is shown, so that no response can be missed.
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_save_dialog(GtkWindow* parent, const CommandCall& call, CommandReply reply) {
  Result<json> options = read_options(call);
  if (!options) return reply(failure_answer(options.error()));
  GtkFileChooserNative* chooser = new_chooser(parent, text_option(*options, "title"), GTK_FILE_CHOOSER_ACTION_SAVE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  const std::string name = text_option(*options, "defaultPath");
  // This fills the name field only; the folder stays the home directory set in new_chooser.
  if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
  add_filters(GTK_FILE_CHOOSER(chooser), *options);
  // A save has one target, so the answer is a single path or null, never a list.
  auto* state = new ShownDialog{std::move(reply), false};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace kestova::shell
