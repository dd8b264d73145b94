/*
 * Drives focus_main_window against a fake application that records which labels are looked up and
 * which requests its window receives. The log lives in the application, because the window is
 * destroyed when the function under test returns.
 */
#include <gtest/gtest.h>

#include "kestova/program.h"

namespace kestova {
namespace {

struct FakeWindow final : shell::WindowHandle {
  std::vector<std::string>* requests;
  bool fail_all;
  FakeWindow(std::vector<std::string>* log, bool fail) : requests(log), fail_all(fail) {}
  Status answer(const char* request) {
    // Recorded before answering, so a refused request counts as made.
    requests->push_back(request);
    return fail_all ? Status(make_error("refused")) : Status();
  }
  Status unminimize() override { return answer("unminimize"); }
  Status show() override { return answer("show"); }
  Status set_focus() override { return answer("set_focus"); }
};

struct FakeApp final : shell::AppHandle {
  std::vector<std::string> looked_up, requests;
  bool has_main = true, fail_requests = false;
  std::unique_ptr<shell::WindowHandle> get_window(std::string_view label) override {
    looked_up.emplace_back(label);
    if (!has_main) return nullptr;
    return std::make_unique<FakeWindow>(&requests, fail_requests);
  }
};

TEST(FocusMainWindow, MakesTheThreeRequestsInOrderEvenWhenEachFails) {
  // The second round refuses all three requests, and the log must be the same as in the first.
  for (bool fail : {false, true}) {
    FakeApp app;
    app.fail_requests = fail;
    focus_main_window(app, {"kestova", "--anything"}, "/tmp");
    EXPECT_EQ(app.looked_up, std::vector<std::string>{"main"});
    EXPECT_EQ(app.requests, (std::vector<std::string>{"unminimize", "show", "set_focus"}));
  }
}

// A missing window comes back as a null pointer, which must end the call without a request.
TEST(FocusMainWindow, DoesNothingWithoutAMainWindow) {
  FakeApp app;
  app.has_main = false;
  focus_main_window(app, {}, "");
  EXPECT_TRUE(app.requests.empty());
}

}  // namespace
}  // namespace kestova
