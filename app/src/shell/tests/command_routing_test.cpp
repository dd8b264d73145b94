// Where the page's calls go: the window's permission set for plug-in commands, the program's handler for
// the rest, and the shell's not-found answer for names the handler leaves unhandled.
#include <gtest/gtest.h>

#include <vector>

#include "command_routing.h"
#include "main_window.h"

namespace kestova::shell {
namespace {

struct Recorder {
  std::vector<std::string> handled_names;
  std::vector<std::string> dialogs;
  std::vector<CommandAnswer> answers;
};

CommandRoutes routes_for(Recorder& recorder, const ManagedState& managed, bool with_dialogs = true) {
  CommandRoutes routes;
  routes.managed = &managed;
  routes.handler = [&recorder](const ManagedState&, std::string_view name, std::string_view, CommandReply reply) {
    // False with `reply` untouched hands the call back to route_command, which then gives the
    // not-found answer itself; replying here as well would make two answers.
    if (name != "list_scans") return false;
    recorder.handled_names.emplace_back(name);
    reply({true, "[]"});
    return true;
  };
  // Left out, both dialog functions stay empty, which is how a test gets routes with no dialogs
  // registered.
  if (with_dialogs) {
    routes.open_dialog = [&recorder](const CommandCall& call, CommandReply reply) {
      recorder.dialogs.push_back(call.name);
      reply({true, "null"});
    };
    routes.save_dialog = routes.open_dialog;
  }
  return routes;
}

// Routes one call with empty arguments and returns its answer. The count is checked as soon as
// route_command returns, so this suits only handlers that reply before returning.
CommandAnswer call(Recorder& recorder, const CommandRoutes& routes, std::string window, std::string name) {
  std::size_t before = recorder.answers.size();
  route_command({std::move(window), std::move(name), "{}"}, routes,
                [&recorder](CommandAnswer answer) { recorder.answers.push_back(std::move(answer)); });
  EXPECT_EQ(recorder.answers.size(), before + 1) << "every call is answered exactly once";
  return recorder.answers.back();
}

TEST(CommandRouting, PluginCommandsOutsideTheSetAreRefused) {
  Recorder recorder;
  ManagedState managed;
  const CommandRoutes routes = routes_for(recorder, managed);
  // The last name differs from a permitted one by a trailing space alone, so names must match
  // exactly, without trimming.
  for (const char* name : {"plugin:dialog|message", "plugin:dialog|ask", "plugin:dialog|confirm",
                           "plugin:window|close", "plugin:dialog|open "}) {
    const CommandAnswer answer = call(recorder, routes, "main", name);
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_NE(answer.json.find(name), std::string::npos) << answer.json;
  }
  // Permission depends on the window too: this command is granted to "main" in the next test but
  // refused to "other".
  EXPECT_FALSE(call(recorder, routes, "other", "plugin:dialog|open").ok);
  EXPECT_TRUE(recorder.dialogs.empty());
  EXPECT_TRUE(recorder.handled_names.empty()) << "plug-in names never reach the program's handler";
}

TEST(CommandRouting, TheTwoDialogsReachTheirHandlersOnlyWhenRegistered) {
  Recorder recorder;
  ManagedState managed;
  const CommandRoutes routes = routes_for(recorder, managed);
  EXPECT_TRUE(call(recorder, routes, "main", "plugin:dialog|open").ok);
  EXPECT_TRUE(call(recorder, routes, "main", "plugin:dialog|save").ok);
  EXPECT_EQ(recorder.dialogs, (std::vector<std::string>{"plugin:dialog|open", "plugin:dialog|save"}));

  // Permission alone is not enough: the same window and command that succeeded above fail once no
  // dialog function is set.
  const CommandRoutes without = routes_for(recorder, managed, false);
  EXPECT_FALSE(call(recorder, without, "main", "plugin:dialog|open").ok);
}

TEST(CommandRouting, UnhandledNamesAreAnsweredNotFoundWithTheirName) {
  Recorder recorder;
  ManagedState managed;
  const CommandRoutes routes = routes_for(recorder, managed);
  EXPECT_TRUE(call(recorder, routes, "main", "list_scans").ok);
  // Near misses of a handled name: another word, another case, a trailing space. "dialog|open"
  // lacks the "plugin:" prefix, so it is treated as an ordinary command and gets the not-found
  // text.
  for (const char* name : {"get_scans", "List_scans", "list_scans ", "dialog|open"}) {
    const CommandAnswer answer = call(recorder, routes, "main", name);
    EXPECT_FALSE(answer.ok);
    // The error is itself a JSON string, quotes included: get_scans gives "command get_scans not
    // found".
    EXPECT_EQ(answer.json, "\"command " + std::string(name) + " not found\"");
  }
  EXPECT_EQ(recorder.handled_names, std::vector<std::string>{"list_scans"});
}

TEST(CommandRouting, RealCommandsGoThroughTheCommandLayer) {
  ManagedState managed;  // no state placed: the command layer answers its missing-state error
  CommandRoutes routes;
  routes.managed = &managed;
  routes.handler = dispatch_command;
  std::vector<CommandAnswer> answers;
  route_command({"main", "cancel_scan", "{\"scanId\":\"x\"}"}, routes,
                [&answers](CommandAnswer answer) { answers.push_back(std::move(answer)); });
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_NE(answers[0].json.find("state"), std::string::npos);
}

TEST(Navigation, OnlyOurOwnOriginIsAllowed) {
  EXPECT_TRUE(navigation_allowed("kestova://localhost/index.html"));
  EXPECT_TRUE(navigation_allowed("kestova://localhost/index.html#x"));
  for (const char* uri : {"kestova://localhost.evil/index.html", "kestova://other/index.html", "https://example.com/",
                          "file:///etc/passwd", "about:blank", "ipc://localhost/list_scans",
                          "kestova://localhost"}) {
    EXPECT_FALSE(navigation_allowed(uri)) << uri;
  }
}

}  // namespace
}  // namespace kestova::shell
