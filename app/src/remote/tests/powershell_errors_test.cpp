/*
 * Checks byte for byte how the CLIXML that PowerShell writes to standard error becomes readable
 * text. One table runs whole inputs through plain_powershell_errors; the second test goes through
 * stderr_text, which also trims and caps what was decoded. document() wraps a body in the header
 * and root element, and rows needing a damaged or missing wrapper build their input by hand.
 */
#include <gtest/gtest.h>

#include "../src/powershell_errors.h"
#include "kestova/remote/remote_session.h"

namespace kestova {
namespace {

// Kept apart from document() so that the cut-short row can open the element and never close it.
constexpr std::string_view kObjs =
    R"(<Objs Version="1.1.0.1" xmlns="http://schemas.microsoft.com/powershell/2004/04">)";

std::string document(std::string_view body) {
  return "#< CLIXML\r\n" + std::string(kObjs) + std::string(body) + "</Objs>";
}

TEST(PowerShellErrors, DocumentsBecomeTheTextOfTheirErrorStrings) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // In the escapes row, _x005F_ gives an underscore and the x0041_ after it stays text, so nothing
  // is decoded twice. _xD83D__xDE00_ joins into one four-byte character, while a lone _xD83D_
  // becomes U+FFFD. In the terminal row, ESC and ( go but the d after them stays.
  const Case cases[] = {
      // As pwsh 7 wrote it here for a helper line cut short.
      {"PowerShell 7, colours and a line feed",
       document(R"(<S S="Error">_x001B_[31;1mMethodInvocationException: _x001B_[31;1mException calling )"
                R"("FromBase64String" with "1" argument(s): "The input is not a valid Base-64 string."_x001B_[0m)"
                R"(_x000A_</S>)"),
       "MethodInvocationException: Exception calling \"FromBase64String\" with \"1\" argument(s): \"The input is "
       "not a valid Base-64 string.\"\n"},
      // Windows PowerShell 5.1: one string per line, a progress record before them.
      {"Windows PowerShell 5.1, a progress record and several lines",
       document(R"(<Obj S="progress" RefId="0"><TN RefId="0"><T>System.Management.Automation.PSCustomObject</T>)"
                R"(</TN><MS><PR N="Record"><AV>Preparing modules for first use.</AV></PR></MS></Obj>)"
                R"(<S S="Error">boom_x000D__x000A_</S><S S="Error">At line:1 char:1_x000D__x000A_</S>)"
                R"(<S S="Error">+ throw 'boom'_x000D__x000A_</S>)"),
       "boom\r\nAt line:1 char:1\r\n+ throw 'boom'\r\n"},
      {"other records only", document(R"(<S S="Warning">careful</S><S S="Verbose">detail</S>)"), ""},
      {"entities and escapes",
       document(R"(<S S="Error">&lt;C:\a &amp; b&gt; &quot;x&quot; &apos;y&apos; &#233;&#x20AC; &bogus; a&b</S>)"
                R"(<S S="Error"> _x005F_x0041_ _xD83D__xDE00_ _xD83D_ _x0041 _x00e9_</S>)"),
       "<C:\\a & b> \"x\" 'y' \xC3\xA9\xE2\x82\xAC &bogus; a&b _x0041_ \xF0\x9F\x98\x80 \xEF\xBF\xBD _x0041 "
       "\xC3\xA9"},
      {"terminal sequences of each form",
       document(R"(<S S="Error">_x001B_]0;title_x0007_a_x001B_[1;2;3mb_x001B_]8;;u_x001B_\c_x001B_(d_x001B_</S>)"),
       "abcd"},
      {"cut short inside a string", "#< CLIXML\r\n" + std::string(kObjs) + R"(<S S="Error">Access is den)",
       "Access is den"},
      {"text around a document is kept",
       "Warning: Permanently added.\r\n" + document(R"(<S S="Error">denied</S>)") + "\r\nConnection closed.\r\n",
       "Warning: Permanently added.\r\ndenied\r\nConnection closed.\r\n"},
      {"two documents", document(R"(<S S="Error">one </S>)") + document(R"(<S S="Error">two</S>)"), "one two"},
      {"plain standard error is unchanged", "\x1B[31mbash: powershell.exe: command not found &amp; _x0041_\n",
       "\x1B[31mbash: powershell.exe: command not found &amp; _x0041_\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_powershell_errors(c.input), c.expected) << c.name;
}

TEST(PowerShellErrors, StandardErrorTextIsCleanedAfterDecoding) {
  // The second string decodes to a space and a line end, which the trim must remove too. Cleaning
  // before decoding would take _x000D_ for ordinary letters and leave it in the message.
  const std::string error = document(R"(<S S="Error">_x001B_[31;1mThe handle is invalid._x001B_[0m_x000D__x000A_</S>)"
                                     R"(<S S="Error"> _x000D__x000A_</S>)");
  EXPECT_EQ(stderr_text(error), "The handle is invalid.");
  // The cap of 4,096 characters holds for the decoded text: a string of escapes 7 bytes each stays within it.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "_x00E9_";
  // Each character takes two bytes in UTF-8, hence 8,192 bytes. A cap on the raw text would leave
  // only about 585 characters.
  EXPECT_EQ(stderr_text(document("<S S=\"Error\">" + many + "</S>")).size(), 4096u * 2);
}

}  // namespace
}  // namespace kestova
