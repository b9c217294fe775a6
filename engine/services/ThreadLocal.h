#pragma once
// One object of type T per thread, made on the thread's first use and
// destroyed when the thread ends.
//
// Used instead of thread_local: for that keyword this compiler emulates
// thread storage through the POSIX threads layer and the C++ exception
// runtime (registering destructors at thread exit), about 60 KB that would
// ride in every shipped image. Fiber-local storage takes a destructor per
// slot, which is all a per-thread object needs; a thread that never asks
// makes nothing.
#include <windows.h>

#include <atomic>
#include <new>

namespace engine {

template <typename T>
class ThreadLocal {
 public:
  constexpr ThreadLocal() noexcept = default;
  ThreadLocal(const ThreadLocal&) = delete;
  ThreadLocal& operator=(const ThreadLocal&) = delete;

  // This thread's object; null only when no slot or memory was left.
  [[nodiscard]] T* get() noexcept {
    const DWORD slot = slotIndex();
    if (slot == FLS_OUT_OF_INDEXES) return nullptr;
    auto* value = static_cast<T*>(FlsGetValue(slot));
    if (!value) {
      value = new (std::nothrow) T{};
      if (value && !FlsSetValue(slot, value)) {
        delete value;
        value = nullptr;
      }
    }
    return value;
  }

 private:
  static void WINAPI destroy(void* value) noexcept { delete static_cast<T*>(value); }

  DWORD slotIndex() noexcept {
    DWORD slot = slot_.load(std::memory_order_acquire);
    if (slot != FLS_OUT_OF_INDEXES) return slot;
    const DWORD made = FlsAlloc(&destroy);
    if (made == FLS_OUT_OF_INDEXES) return made;
    // Two threads may race to make the slot: the first one kept wins.
    if (slot_.compare_exchange_strong(slot, made, std::memory_order_acq_rel)) return made;
    FlsFree(made);
    return slot;
  }

  std::atomic<DWORD> slot_{FLS_OUT_OF_INDEXES};
};

// A pointer per thread, null until set, in a thread-local slot without a
// destructor. For code that can be unloaded while threads it ran on live on
// (a library mapped from memory): a slot destructor would later be called
// into freed code. What the pointer points to is the caller's.
template <typename T>
class ThreadPointer {
 public:
  constexpr ThreadPointer() noexcept = default;
  ThreadPointer(const ThreadPointer&) = delete;
  ThreadPointer& operator=(const ThreadPointer&) = delete;

  [[nodiscard]] T* get() noexcept {
    const DWORD slot = slotIndex();
    return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<T*>(TlsGetValue(slot));
  }
  // False when no slot was left: the pointer then stays null.
  bool set(T* value) noexcept {
    const DWORD slot = slotIndex();
    return slot != TLS_OUT_OF_INDEXES && TlsSetValue(slot, value);
  }

 private:
  DWORD slotIndex() noexcept {
    DWORD slot = slot_.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES) return slot;
    const DWORD made = TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return made;
    if (slot_.compare_exchange_strong(slot, made, std::memory_order_acq_rel)) return made;
    TlsFree(made);
    return slot;
  }

  std::atomic<DWORD> slot_{TLS_OUT_OF_INDEXES};
};

}  // namespace engine
