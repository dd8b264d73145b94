// Runs the program's own Windows remote command here, through a shell whose command path finds a
// `powershell.exe` that runs pwsh, with the very standard input the session sends, and checks the helper's exit
// code and its lines for the requests it must refuse, including those the program itself never sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../src/ssh_command_line.h"
#include "kestova/remote/helper_scripts.h"

namespace kestova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct HelperRun {
  int exit_code = -1;
  std::vector<json> events;
};

class WindowsHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestova-windows-helper-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "tree");
    std::ofstream(dir_ / "bin" / "powershell.exe") << "#!/bin/sh\nexec pwsh \"$@\"\n";
    fs::permissions(dir_ / "bin" / "powershell.exe", fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the remote command with `input` and a line feed as its standard input, as the session feeds it;
  // `tag` names its files, so that runs may go side by side.
  HelperRun run(const std::string& input, const std::string& tag = "0") const {
    std::ofstream(dir_ / ("input-" + tag), std::ios::binary) << input << '\n';
    const std::string command = "cd '" + dir_.string() + "' && env HOME='" + dir_.string() + "' PATH='" +
                                (dir_ / "bin").string() + ":" + std::getenv("PATH") + "' " +
                                remote_command("windows") + " < input-" + tag + " > events-" + tag +
                                " 2>/dev/null";
    const int status = std::system(command.c_str());
    HelperRun result;
    result.exit_code = (status >> 8) & 0xFF;
    std::ifstream in(dir_ / ("events-" + tag), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(line.ends_with('\r')) << line;
      result.events.push_back(json::parse(line));
    }
    return result;
  }

  // The session's input with its request line replaced by `request`.
  std::string input_with_request(const std::string& request) const {
    const std::string input = session_input("windows", "/");
    return input.substr(0, input.find('\n') + 1) + request;
  }

  fs::path dir_;
};

TEST_F(WindowsHelper, RefusedRequestsEndWithOneRemoteErrorAndExitCodeOne) {
  fs::create_symlink(dir_ / "tree", dir_ / "root-link");
  const std::string start = R"({"root":")" + (dir_ / "missing").string() + R"(","pad":")";
  const std::string too_long = start + std::string(131073 - start.size() - 2, 'p') + "\"}";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {session_input("windows", (dir_ / "missing").string()), "The root directory does not exist or is inaccessible"},
      {session_input("windows", (dir_ / "root-link").string()),
       "The root cannot be a junction, symbolic link, or cloud placeholder"},
      {session_input("windows", ""), "A valid root directory is required"},
      {session_input("windows", " \t "), "A valid root directory is required"},
      {input_with_request(R"({"root":5})"), "A valid root directory is required"},
      {input_with_request(R"({"root":"/tmp/a\u0000b"})"), "A valid root directory is required"},
      {input_with_request(too_long), "Invalid scan request"},
      {session_input("windows", "/").substr(0, session_input("windows", "/").find('\n')), "Invalid scan request"},
  };
  // Each case is a cold start of pwsh; side by side, a busy machine takes about one start's time for them all.
  std::vector<std::future<HelperRun>> runs;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const std::string& input = cases[index].first;
    runs.push_back(
        std::async(std::launch::async, [this, &input, index] { return run(input, std::to_string(index)); }));
  }
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const std::string& message = cases[index].second;
    const HelperRun result = runs[index].get();
    EXPECT_EQ(result.exit_code, 1) << message;
    EXPECT_EQ(result.events, (std::vector<json>{{{"event", "issue"}, {"path", "."}, {"kind", "remoteError"},
                                                  {"message", message}}}))
        << message;
  }
}

TEST_F(WindowsHelper, RequestLineOfTheLimitIsReadAndTheScanEndsWithExitCodeZero) {
  const std::string start = R"({"root":")" + (dir_ / "tree").string() + R"(","pad":")";
  const std::string fitting = start + std::string(131072 - start.size() - 2, 'p') + "\"}";
  const HelperRun result = run(input_with_request(fitting));
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_EQ(result.events.size(), 4u);
  EXPECT_EQ(result.events.back(), json({{"event", "finished"}, {"cancelled", false}}));
}

// Only a Windows host takes the long form, so its spelling is checked here on the helper's own function.
TEST_F(WindowsHelper, WindowsPathsTakeTheirLongForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Users\\kim", "\\\\?\\C:\\Users\\kim"},
      {"C:\\", "\\\\?\\C:\\"},
      {"\\\\server\\share\\data", "\\\\?\\UNC\\server\\share\\data"},
      {"\\\\?\\D:\\x", "\\\\?\\D:\\x"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"\\\\.\\D:\\x", "\\\\.\\D:\\x"},
  };
  std::ofstream(dir_ / "helper.ps1", std::ios::binary) << windows_helper_script();
  std::ofstream(dir_ / "long_path.ps1") << R"(
$ast = [System.Management.Automation.Language.Parser]::ParseFile($args[0], [ref]$null, [ref]$null)
$found = $ast.FindAll({ $args[0] -is [System.Management.Automation.Language.FunctionDefinitionAst] }, $true)
foreach ($function in $found) {
    if ($function.Name -eq 'Get-LongPath') { . ([ScriptBlock]::Create($function.Extent.Text)) }
}
while ($null -ne ($line = [Console]::In.ReadLine())) { [Console]::Out.WriteLine((Get-LongPath $line)) }
)";
  std::ofstream input(dir_ / "paths");
  for (const auto& [full, long_form] : cases) input << full << '\n';
  input.close();
  const std::string command = "cd '" + dir_.string() +
                              "' && pwsh -NoLogo -NoProfile -NonInteractive -File long_path.ps1 helper.ps1 "
                              "< paths > long_paths";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream output(dir_ / "long_paths");
  for (const auto& [full, long_form] : cases) {
    std::string line;
    std::getline(output, line);
    EXPECT_EQ(line, long_form) << full;
  }
}

}  // namespace
}  // namespace kestova
