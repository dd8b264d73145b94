#include "ssh_command_line.h"

#include <array>
#include <optional>
#include <string_view>

#include "base64_text.h"
#include "kestova/common/json_writer.h"
#include "kestova/common/utf8.h"
#include "kestova/remote/helper_scripts.h"
#include "unicode_text.h"

namespace kestova {

namespace {

// Fixed client settings: key authentication only, strict checking against our own trusted-host file,
// no forwarding, no proxy, no shared connection, no prompt of any kind.
constexpr std::array<std::string_view, 21> kFixedOptions = {
    "BatchMode=yes",
    "PreferredAuthentications=publickey",
    "PasswordAuthentication=no",
    "KbdInteractiveAuthentication=no",
    "HostbasedAuthentication=no",
    "NumberOfPasswordPrompts=0",
    "StrictHostKeyChecking=yes",
    "ConnectTimeout=10",
    "ConnectionAttempts=1",
    "ServerAliveInterval=15",
    "ServerAliveCountMax=2",
    "ClearAllForwardings=yes",
    "ForwardAgent=no",
    "ForwardX11=no",
    "PermitLocalCommand=no",
    "ProxyCommand=none",
    "ProxyJump=none",
    "ControlMaster=no",
    "ControlPath=none",
    "UpdateHostKeys=no",
    "LogLevel=ERROR",
};

// Inside double quotes ssh reads the pairs \\ \' and \" as escapes and ends the text at a double quote, a final
// backslash escapes the closing quote, and ssh expands "${VAR}" and a leading "~". None of them can be
// written so that ssh reads the path back as it is.
bool ssh_reads_quoted_path_unchanged(std::string_view path) {
  if (path.empty() || path.front() == '~') return false;
  if (path.find('"') != std::string_view::npos || path.find("${") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '\\') continue;
    if (i + 1 == path.size() || path[i + 1] == '\\' || path[i + 1] == '\'') return false;
  }
  return true;
}

std::string unpassable_path_error(std::string_view what) {
  return std::string(what) +
         " contains characters that SSH would read differently (a double quote, \"${\", a backslash before a "
         "backslash or a quote, a final backslash or a leading \"~\"), so it cannot be passed to SSH safely.";
}

// `name="path"` with "%" doubled, which ssh reads back as exactly `path`; nothing for a path it cannot.
// The bytes stay as they are: a path turned into text with replacement characters would name another file.
std::optional<std::string> quoted_path_option(std::string_view name, std::string_view path) {
  if (!ssh_reads_quoted_path_unchanged(path)) return std::nullopt;
  std::string option(name);
  option += "=\"";
  for (char c : path) {
    option += c;
    if (c == '%') option += '%';  // ssh expands %-tokens here
  }
  option += '"';
  return option;
}

}  // namespace

std::string remote_command(const std::string& platform) {
  if (platform == "windows") {
    return "powershell.exe -NoLogo -NoProfile -NonInteractive -EncodedCommand " +
           base64_encode(utf16le_bytes(powershell_bootstrap()));
  }
  return "python3 -u -c \"import base64;exec(base64.b64decode('" + base64_encode(linux_helper_script()) +
         "'))\"";
}

Result<std::string> user_known_hosts_option(const std::string& known_hosts_path) {
  auto option = quoted_path_option("UserKnownHostsFile", known_hosts_path);
  if (!option) return make_error(unpassable_path_error("The trusted-host file path"));
  return std::move(*option);
}

Result<std::string> identity_file_option(const std::string& key_path) {
  auto option = quoted_path_option("IdentityFile", key_path);
  if (!option) return make_error(unpassable_path_error("The private-key path"));
  return std::move(*option);
}

Result<std::vector<std::string>> ssh_scan_arguments(const SshTarget& target,
                                                    const std::string& known_hosts_path) {
  auto known_hosts = user_known_hosts_option(known_hosts_path);
  if (!known_hosts) return std::move(known_hosts).take_error();
  std::vector<std::string> args = {"-F", "none", "-T"};
  for (std::string_view option : kFixedOptions) {
    args.emplace_back("-o");
    args.emplace_back(option);
  }
  args.emplace_back("-o");
  args.push_back(std::move(*known_hosts));
  args.emplace_back("-o");
  args.emplace_back("GlobalKnownHostsFile=/dev/null");
  if (target.key_path) {
    // Not "-i": ssh drops an -i file whose name, as written, does not exist, so "%" could not be doubled there.
    auto identity = identity_file_option(*target.key_path);
    if (!identity) return std::move(identity).take_error();
    args.insert(args.end(), {"-o", "IdentitiesOnly=yes", "-o", std::move(*identity)});
  }
  args.insert(args.end(), {"-p", std::to_string(target.port), "-l", target.username, target.host});
  args.push_back(remote_command(target.platform));
  return args;
}

namespace {

// `json` with every character outside ASCII written as a \u escape (a pair of them beyond U+FFFF), so that
// whoever reads it gets the same text whatever code page decodes its input.
std::string ascii_only(std::string_view json) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escape = [&](std::string& out, char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  };
  std::string out;
  for (std::size_t pos = 0; pos < json.size();) {
    if (static_cast<unsigned char>(json[pos]) < 0x80) {
      out += json[pos++];
      continue;
    }
    const char32_t c = next_code_point(json, pos);
    if (c < 0x10000) {
      escape(out, c);
    } else {
      escape(out, 0xD800 + ((c - 0x10000) >> 10));
      escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace

std::string scan_request_line(const std::string& root) {
  std::string line;
  JsonWriter(line).begin_object().key("root").string(utf8_lossy(root)).end_object();
  return ascii_only(line);
}

std::string session_input(const std::string& platform, const std::string& root) {
  std::string input;
  if (platform == "windows") {
    input = base64_encode(windows_helper_script());
    input += '\n';
  }
  input += scan_request_line(root);
  return input;
}

}  // namespace kestova
