/*
 * Names a tool by its fixed folder, so PATH plays no part and existence is not checked.
 */
#include "kestova/platform/openssh_tools.h"

namespace kestova {

std::string openssh_tool_path(std::string_view tool) {
  std::string path = "/usr/bin/";
  path += tool;
  return path;
}

std::string_view openssh_missing_text() {
  return "The OpenSSH client is required. Install the openssh-client package.";
}

}  // namespace kestova
