#pragma once
// The owning type of a record field that holds a handle or pointer: it frees
// what it holds with its Free policy when it is reset, assigned or destroyed,
// so a record has one free path (its fields' types) and none written by hand.
//
// It has the size of the raw handle and converts to it, so a record keeps its
// fixed field order and sizes and drawing calls take the field as before.
// Taking a handle in is explicit (`reset`), and so is giving it away
// (`release`, with a comment where the system takes it).
#include <windows.h>

#include <memory>
#include <utility>

namespace engine {

template <class T, class Free>
class Owned {
 public:
  Owned() noexcept = default;
  explicit Owned(T handle) noexcept : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, T{})) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, T{}));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  // Frees the held handle (unless it is `handle` itself) and holds `handle`.
  void reset(T handle = T{}) noexcept {
    const T old = std::exchange(handle_, handle);
    if (old && old != handle) Free{}(old);
  }
  // The handle, no longer owned: the caller (or the system) frees it.
  [[nodiscard]] T release() noexcept { return std::exchange(handle_, T{}); }

  [[nodiscard]] T get() const noexcept { return handle_; }
  operator T() const noexcept { return handle_; }
  T operator->() const noexcept { return handle_; }

 private:
  T handle_{};
};

// A kernel handle held by a local: files, processes, snapshots. Both the null
// handle and INVALID_HANDLE_VALUE (what CreateFile gives on failure) mean none.
struct KernelHandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueKernelHandle = std::unique_ptr<void, KernelHandleCloser>;

}  // namespace engine
