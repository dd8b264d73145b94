// kestova-cmd: a developer console for the command layer. It runs the set-up hook against the data
// directory that KESTOVA_DATA_DIR names, then sends each command of its command line through
// dispatch_command and prints every answer as one JSON line:
//
//   kestova-cmd [--wait] NAME '{json arguments}' [NAME '{json arguments}' ...]
//
// An answer line is {"ok":true,"value":VALUE} or {"ok":false,"error":"TEXT"}. With --wait, a start_scan
// that succeeds is followed by get_scan every 100 ms until the scan's status is final, and that final
// answer is printed as well. The exit code is 0 when every command succeeded, 1 when one failed, 2 for a
// usage or set-up error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestova/common/json_writer.h"
#include "kestova/platform/process_setup.h"
#include "kestova/service.h"

namespace {

using kestova::CommandAnswer;

struct Call {
  std::string name;
  std::string arguments;
};

struct Options {
  bool wait = false;
  std::vector<Call> calls;
};

bool parse_options(int argc, char** argv, Options& options) {
  int at = 1;
  if (at < argc && std::string_view(argv[at]) == "--wait") {
    options.wait = true;
    ++at;
  }
  if ((argc - at) % 2 != 0 || at == argc) return false;
  for (; at + 1 < argc; at += 2) options.calls.push_back({argv[at], argv[at + 1]});
  return true;
}

// Sends one call and waits for its answer; an unhandled name answers the shell's not-found error.
CommandAnswer call(const kestova::ManagedState& managed, const Call& command) {
  auto answered = std::make_shared<std::promise<CommandAnswer>>();
  std::future<CommandAnswer> answer = answered->get_future();
  const bool handled = kestova::dispatch_command(managed, command.name, command.arguments,
                                                 [answered](CommandAnswer a) { answered->set_value(std::move(a)); });
  if (!handled) {
    CommandAnswer not_found;
    kestova::append_json_string(not_found.json, kestova::command_not_found_error(command.name));
    return not_found;
  }
  return answer.get();
}

void print(const CommandAnswer& answer) {
  const std::string member = answer.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  std::cout << member << answer.json << "}\n" << std::flush;
}

// Polls get_scan until the scan of this start_scan answer has left "scanning".
CommandAnswer wait_for_scan(const kestova::ManagedState& managed, const CommandAnswer& started) {
  const nlohmann::json info = nlohmann::json::parse(started.json, nullptr, false);
  if (!info.is_object() || !info.contains("id")) return started;
  nlohmann::json arguments = {{"scanId", info["id"]}};
  const Call poll{"get_scan", arguments.dump()};
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CommandAnswer answer = call(managed, poll);
    if (!answer.ok) return answer;
    const nlohmann::json current = nlohmann::json::parse(answer.json, nullptr, false);
    if (!current.is_object() || current.value("status", "") != "scanning") return answer;
  }
}

int run(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::cerr << "usage: kestova-cmd [--wait] NAME '{json arguments}' [NAME '{json arguments}' ...]\n";
    return 2;
  }
  kestova::ManagedState managed;
  kestova::Status ready = kestova::init_store(managed);
  if (!ready) {
    std::cerr << "kestova-cmd: set-up failed: " << ready.error() << '\n';
    return 2;
  }
  int code = 0;
  for (const Call& command : options.calls) {
    CommandAnswer answer = call(managed, command);
    print(answer);
    if (answer.ok && options.wait && command.name == "start_scan") {
      answer = wait_for_scan(managed, answer);
      print(answer);
    }
    if (!answer.ok) code = 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  kestova::prepare_process();
  const int code = run(argc, argv);
  std::cout.flush();
  // Like the program after its window closes: end now, without waiting for scan workers or the runtime.
  std::_Exit(code);
}
