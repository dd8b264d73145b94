// Result<T>: the value of a fallible operation, or the user's message saying why it failed.
// Errors travel as values; nothing above the platform layer throws across a boundary.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kestova {

// The error side of a Result: a text for the user, shown as it stands.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok() && "value() of a failed Result");
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok() && "value() of a failed Result");
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok() && "value() of a failed Result");
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok() && "error() of a successful Result");
    return std::get<1>(state_).message;
  }
  // Moves the failure out, to return it from a caller of another Result type.
  Error take_error() && {
    assert(!ok() && "take_error() of a successful Result");
    return std::get<1>(std::move(state_));
  }

 private:
  std::variant<T, Error> state_;
};

// Success without a value, or the user's message.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    assert(failed_ && "error() of a successful Result");
    return error_;
  }
  Error take_error() && {
    assert(failed_ && "take_error() of a successful Result");
    return Error{std::move(error_)};
  }

 private:
  std::string error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kestova
