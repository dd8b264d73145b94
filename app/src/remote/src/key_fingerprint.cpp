/*
 * Feeds the key line to ssh-keygen on standard input, with a ten-second limit, and picks the
 * fingerprint out of its answer.
 */
#include "kestova/common/utf8.h"
#include "kestova/remote/host_keys.h"
#include "kestova/remote/process_runner.h"
#include "unicode_text.h"

namespace kestova {

Result<std::string> key_fingerprint(std::string_view key_line) {
  PreparedCommand command = openssh_command("ssh-keygen");
  // "-f -" reads the key from standard input, so no temporary file is needed.
  command.arguments = {"-l", "-E", "sha256", "-f", "-"};
  std::string input(key_line);
  input += '\n';
  auto output = run_openssh_tool(command, input, 10);
  if (!output) return std::move(output).take_error();
  const std::string text = utf8_lossy(*output);
  // The key size comes before the fingerprint, so fields are searched by prefix, not position.
  for (std::string_view field : split_at_white_space(text))
    if (field.size() >= 7 && field.starts_with("SHA256:")) return std::string(field);
  return make_error("OpenSSH did not return a valid host fingerprint.");
}

}  // namespace kestova
