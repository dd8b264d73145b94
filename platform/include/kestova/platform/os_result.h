// OsResult<T>: the value of a platform call, or the operating-system error that stopped it. Callers above
// the platform layer need the error's code (to choose an issue kind) as well as its text, so the OsError
// is kept whole instead of being turned into a message here.
#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "kestova/platform/os_error.h"

namespace kestova {

template <typename T>
class [[nodiscard]] OsResult {
 public:
  OsResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  OsResult(OsError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok() && "value() of a failed OsResult");
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok() && "value() of a failed OsResult");
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok() && "value() of a failed OsResult");
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const OsError& error() const {
    assert(!ok() && "error() of a successful OsResult");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, OsError> state_;
};

}  // namespace kestova
