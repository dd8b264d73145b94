#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_arguments.h"
#include "calls_in_flight.h"

namespace kestova::shell {
namespace {

// The 4 MiB bound holds for the decoded text, whatever its encoding; malformed escapes are unreadable.
TEST(CallArguments, DecodedSizeIsBoundedAndMalformedEscapesAreRefused) {
  const std::string at_limit(kMaxArgumentBytes, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> query;
    std::optional<std::string> decoded;  // nothing: refused with `error`
    std::string_view error;
  };
  const Case cases[] = {
      {"no query", std::nullopt, "", ""},
      {"escaped object", "%7B%22scanId%22%3A%22a%22%7D", R"({"scanId":"a"})", ""},
      {"lone percent", "%", std::nullopt, kUnreadableArguments},
      {"one hex digit", "%4", std::nullopt, kUnreadableArguments},
      {"not hex", "%zz", std::nullopt, kUnreadableArguments},
      {"escaped NUL", "%00", std::nullopt, kUnreadableArguments},
      {"plain text at the limit", at_limit, at_limit, ""},
      {"plain text one byte over", at_limit + "a", std::nullopt, kArgumentsTooLarge},
      {"encoded text over the encoded limit", std::string(kMaxEncodedArgumentBytes + 1, 'a'), std::nullopt,
       kArgumentsTooLarge},
  };
  for (const Case& c : cases) {
    Result<std::string> decoded = decode_call_arguments(c.query);
    if (c.decoded) {
      ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
      EXPECT_EQ(*decoded, *c.decoded) << c.name;
    } else {
      ASSERT_FALSE(decoded) << c.name;
      EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
  }
  // 3 MiB of escapes decode to 1 MiB: well within both bounds.
  std::string escaped;
  for (int i = 0; i < 1024 * 1024; ++i) escaped += "%5B";
  Result<std::string> brackets = decode_call_arguments(escaped);
  ASSERT_TRUE(brackets) << brackets.error();
  EXPECT_EQ(brackets->size(), 1024u * 1024u);
}

// Past the bound a call gets no slot at once; every slot comes back when its call ends.
TEST(CallsInFlight, RefusesPastTheBoundAndGivesSlotsBack) {
  auto calls = CallsInFlight::create(3);
  std::vector<CallsInFlight::Slot> taken;
  for (int i = 0; i < 3; ++i) {
    auto slot = calls->try_take();
    ASSERT_TRUE(slot) << i;
    taken.push_back(std::move(*slot));
  }
  EXPECT_FALSE(calls->try_take());
  taken.pop_back();
  EXPECT_EQ(calls->in_flight(), 2u);
  auto again = calls->try_take();
  ASSERT_TRUE(again);
  again->mark_large();
  again.reset();
  taken.clear();
  EXPECT_EQ(calls->in_flight(), 0u);
}

}  // namespace
}  // namespace kestova::shell
