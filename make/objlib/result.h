#pragma once
// The outcome of a library operation: a value, or a fatal error whose
// message the caller prints through its own fatal-error routine.
#include <string>
#include <utility>
#include <variant>

namespace objlib {

struct FatalError {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(FatalError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only valid when !ok().
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, FatalError> state_;
};

inline FatalError fatal(std::string message) { return FatalError{std::move(message)}; }

}  // namespace objlib
