#include "../src/ssh_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../src/base64_text.h"
#include "kestova/remote/helper_scripts.h"
#include "kestova/remote/process_runner.h"

namespace kestova {
namespace {

using Args = std::vector<std::string>;

const Args kFixedPart = {
    "-F", "none", "-T",
    "-o", "BatchMode=yes", "-o", "PreferredAuthentications=publickey", "-o", "PasswordAuthentication=no",
    "-o", "KbdInteractiveAuthentication=no", "-o", "HostbasedAuthentication=no",
    "-o", "NumberOfPasswordPrompts=0", "-o", "StrictHostKeyChecking=yes", "-o", "ConnectTimeout=10",
    "-o", "ConnectionAttempts=1", "-o", "ServerAliveInterval=15", "-o", "ServerAliveCountMax=2",
    "-o", "ClearAllForwardings=yes", "-o", "ForwardAgent=no", "-o", "ForwardX11=no",
    "-o", "PermitLocalCommand=no", "-o", "ProxyCommand=none", "-o", "ProxyJump=none",
    "-o", "ControlMaster=no", "-o", "ControlPath=none", "-o", "UpdateHostKeys=no", "-o", "LogLevel=ERROR"};

Args joined(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(SshCommandLineTest, ArgumentsInTheirFixedOrder) {
  SshTarget target{"host.example", 2222, "DOMAIN\\user", std::nullopt, "linux"};
  auto args = ssh_scan_arguments(target, "/data/kestova/known_hosts");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args, joined(kFixedPart, {"-o", "UserKnownHostsFile=\"/data/kestova/known_hosts\"", "-o",
                                       "GlobalKnownHostsFile=/dev/null", "-p", "2222", "-l", "DOMAIN\\user",
                                       "host.example", remote_command("linux")}));

  target.key_path = "/keys/id ed25519";
  target.platform = "windows";
  args = ssh_scan_arguments(target, "/data/100%\\x/known_hosts");
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(*args, joined(kFixedPart, {"-o", "UserKnownHostsFile=\"/data/100%%\\x/known_hosts\"", "-o",
                                       "GlobalKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes", "-o",
                                       "IdentityFile=\"/keys/id ed25519\"", "-p", "2222", "-l", "DOMAIN\\user", "host.example",
                                       remote_command("windows")}));
}

// The user known-hosts file that ssh itself reads from `option`: the line of its -G dump, or nothing when
// ssh refuses the option.
std::optional<std::string> path_ssh_reads(const std::string& option) {
  PreparedCommand command = openssh_command("ssh");
  command.arguments = {"-G", "-F", "none", "-o", option, "127.0.0.1"};
  auto dump = run_openssh_tool(command, "", 10);
  if (!dump) return std::nullopt;
  const std::string key = "\nuserknownhostsfile ";
  const std::size_t start = dump->find(key);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = dump->find('\n', start + key.size());
  return dump->substr(start + key.size(), end - start - key.size());
}

// A path is passed exactly when ssh reads it back unchanged; ssh -G is the judge. A refused path, quoted
// the plain way, would have ssh check another file, or fail.
TEST(SshCommandLineTest, OnlyTrustedHostPathsThatSshReadsBackUnchangedArePassed) {
  const std::vector<std::pair<std::string, bool>> paths = {
      {"/data/kestova/known_hosts", true},   {"/data/with space/kh", true},     {"/data/tab\there/kh", true},
      {"/data/it's/kh", true},               {"/d/$x/{y}/kh", true},            {"/data/100%/kh", true},
      {"/data/%%d %u/kh", true},             {"/data/a\\b/kh", true},           {"/data/a\\ b/kh", true},
      {"/data/~/kh", true},                  {"/data/#x/kh", true},             {"/data/\xFF\xFE/kh", true},
      {"/data/a\\\\b/kh", false},            {"/data/a\\'b/kh", false},         {"~/kh", false},
      {"~root/kh", false},                   {"/data/a\"b/kh", false},          {"/data/a\\\"b/kh", false},
      {"/data/${HOME}/kh", false},           {"/data/kh\\", false},             {"", false},
  };
  const std::string refused =
      "The trusted-host file path contains characters that SSH would read differently (a double quote, \"${\", a "
      "backslash before a backslash or a quote, a final backslash or a leading \"~\"), so it cannot be passed to SSH "
      "safely.";
  for (const auto& [path, passes] : paths) {
    auto option = user_known_hosts_option(path);
    EXPECT_EQ(static_cast<bool>(option), passes) << path;
    if (option) {
      EXPECT_EQ(path_ssh_reads(*option), path) << *option;
      continue;
    }
    EXPECT_EQ(option.error(), refused);
    std::string plain = "UserKnownHostsFile=\"";
    for (char c : path) plain += c == '%' ? std::string("%%") : std::string(1, c);
    EXPECT_NE(path_ssh_reads(plain + "\""), path) << path;
  }
}

// The private-key file that ssh itself tries for `option`, from its own log: ssh loads its identities once it
// has a connection, which a proxy command that ends at once gives it. Nothing when ssh refuses the option.
std::optional<std::string> key_ssh_reads(const std::string& option) {
  PreparedCommand command = openssh_command("ssh");
  command.arguments = {"-v", "-F", "none", "-o", "BatchMode=yes", "-o", "ProxyCommand=/bin/true",
                       "-o", "IdentitiesOnly=yes", "-o", option, "127.0.0.1", "true"};
  auto run = run_openssh_tool(command, "", 10);
  const std::string log = run ? *run : run.error();
  const std::string key = "debug1: identity file ";
  const std::size_t start = log.find(key);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = log.find(" type ", start + key.size());
  return log.substr(start + key.size(), end - start - key.size());
}

// The key reaches ssh as the very file that was checked, or the scan is refused before ssh starts. ssh's log
// escapes backslashes and unprintable bytes, so those are left to the trusted-host test above: both options
// are quoted by the same rules.
TEST(SshCommandLineTest, OnlyKeyPathsThatSshReadsBackUnchangedArePassed) {
  const std::vector<std::pair<std::string, bool>> paths = {
      {"/home/u/.ssh/id_ed25519", true}, {"/home/u/key%d", true},      {"/home/u/key%q", true},
      {"/home/u/100%%/k", true},         {"/keys/with space", true},   {"/d/$x/{y}/k", true},
      {"/keys/it's", true},              {"/keys/~/k", true},          {"/keys/#1", true},
      {"/keys/${HOME}/k", false},        {"/keys/a\"b", false},        {"~/.ssh/id", false},
  };
  for (const auto& [path, passes] : paths) {
    SshTarget target{"host.example", 22, "me", path, "linux"};
    auto args = ssh_scan_arguments(target, "/data/known_hosts");
    EXPECT_EQ(static_cast<bool>(args), passes) << path;
    if (args) {
      const std::string& option = (*args)[args->size() - 7];
      EXPECT_EQ(key_ssh_reads(option), path) << option;
      continue;
    }
    EXPECT_EQ(args.error(),
              "The private-key path contains characters that SSH would read differently (a double quote, \"${\", a "
              "backslash before a backslash or a quote, a final backslash or a leading \"~\"), so it cannot be "
              "passed to SSH safely.");
    std::string plain = "IdentityFile=\"";
    for (char c : path) plain += c == '%' ? std::string("%%") : std::string(1, c);
    EXPECT_NE(key_ssh_reads(plain + "\""), path) << path;
  }
}

// The Linux command is run for real by the helper's own tests.
TEST(SshCommandLineTest, WindowsCommandCarriesTheBootstrapAsUtf16) {
  EXPECT_EQ(remote_command("windows"), "powershell.exe -NoLogo -NoProfile -NonInteractive -EncodedCommand " +
                                           base64_encode(utf16le_bytes(powershell_bootstrap())));
  // OpenSSH for Windows runs the command through cmd.exe, whose command line holds 8,191 characters.
  EXPECT_LE(remote_command("windows").size(), 8191u);
}

TEST(SshCommandLineTest, Base64AndUtf16Encodings) {
  const std::pair<std::string, std::string> vectors[] = {{"", ""},          {"f", "Zg=="},
                                                         {"fo", "Zm8="},    {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(base64_encode(bytes), text);
  EXPECT_EQ(utf16le_bytes("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10));
}

TEST(SshCommandLineTest, StandardInputHoldsTheHelperForWindowsThenTheRequestLine) {
  EXPECT_EQ(scan_request_line("/srv/\"data\"\\caf\xC3\xA9\n"), "{\"root\":\"/srv/\\\"data\\\"\\\\caf\\u00e9\\n\"}");
  // Beyond U+FFFF a surrogate pair; a byte that is not UTF-8 as U+FFFD.
  EXPECT_EQ(scan_request_line("D:\\\xE6\x97\xA5\xF0\x9F\x93\x81\xFF"),
            "{\"root\":\"D:\\\\\\u65e5\\ud83d\\udcc1\\ufffd\"}");
  EXPECT_EQ(session_input("linux", "~/x"), "{\"root\":\"~/x\"}");
  EXPECT_EQ(session_input("windows", "C:\\x"),
            base64_encode(windows_helper_script()) + "\n{\"root\":\"C:\\\\x\"}");
}

}  // namespace
}  // namespace kestova
