/*
 * Pins the policy text and the permission rule from the outside, through their public functions.
 * The policy is compared as text, so a change of order or spacing fails as surely as a changed
 * source. The permission cases run through one table, and a failure prints the window and command
 * concerned.
 */
#include <gtest/gtest.h>

#include "kestova/config/permissions.h"
#include "kestova/config/security_policy.h"

namespace kestova {
namespace {

TEST(SecurityPolicy, DirectivesAndSourcesStandInTheirOrder) {
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; img-src 'self' kestova: kestova://localhost data:; "
            "style-src 'self' 'unsafe-inline'; connect-src ipc: ipc://localhost; script-src 'self'");
}

// Checking the end of the text shows that the hashes land in script-src, after 'self' and in the
// order given.
TEST(SecurityPolicy, ServedDocumentsAddTheirScriptHashesToScriptSrc) {
  const std::string_view hashes[] = {"'sha256-one'", "'sha256-two'"};
  const std::string policy = content_security_policy(hashes);
  EXPECT_TRUE(policy.ends_with("; script-src 'self' 'sha256-one' 'sha256-two'")) << policy;
  EXPECT_TRUE(policy.starts_with("default-src 'self'; img-src"));
}

TEST(Permissions, OnlyTheTwoDialogsOfTheMainWindow) {
  struct Case {
    std::string_view window, command;
    bool allowed;
  };
  // Covers other dialog commands, another plug-in, a different letter case, and allowed commands
  // from a wrong or empty window label.
  const Case cases[] = {
      {"main", "plugin:dialog|open", true},     {"main", "plugin:dialog|save", true},
      {"main", "plugin:dialog|message", false}, {"main", "plugin:dialog|ask", false},
      {"main", "plugin:dialog|Open", false},    {"main", "plugin:fs|read", false},
      {"other", "plugin:dialog|open", false},   {"", "plugin:dialog|save", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plugin_command_allowed(c.window, c.command), c.allowed) << c.window << " " << c.command;
  }
}

}  // namespace
}  // namespace kestova
