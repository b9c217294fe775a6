// Linked into every shipped image (tamilo_shipped_image): the few entry
// points of the C++ runtime that the library's inline code calls to report a
// failure by throwing. Our code is built without exceptions, so such a throw
// could only end the process; these end it at once. Defining them here keeps
// the linker from pulling in the runtime's own versions and everything they
// drag along (the exception classes, a second, reference-counted string
// implementation the classes hold, and the name demangler of the default
// terminate handler): about a tenth of each image.
#include <windows.h>

#include <bits/functexcept.h>
#include <cxxabi.h>

#include <cstdlib>
#include <new>

namespace std {

void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

}  // namespace std

// Guards of function-local statics. The runtime's own version waits on a
// process-wide mutex and condition variable of the POSIX thread layer, which
// brings that layer into every image. Here the guard's first byte says
// "initialised" (the compiler's inline check reads it) and its second byte
// "being initialised"; a thread that finds another one initialising the
// object yields until it is done.
extern "C" int __cxa_guard_acquire(long long* guard) {
  auto* bytes = reinterpret_cast<char*>(guard);
  for (;;) {
    if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE)) return 0;
    char idle = 0;
    if (__atomic_compare_exchange_n(&bytes[1], &idle, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      if (!__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE)) return 1;  // this thread initialises it
      __atomic_store_n(&bytes[1], 0, __ATOMIC_RELEASE);
      return 0;
    }
    SwitchToThread();
  }
}

extern "C" void __cxa_guard_release(long long* guard) {
  auto* bytes = reinterpret_cast<char*>(guard);
  __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
  __atomic_store_n(&bytes[1], 0, __ATOMIC_RELEASE);
}

extern "C" void __cxa_guard_abort(long long* guard) {
  __atomic_store_n(&reinterpret_cast<char*>(guard)[1], 0, __ATOMIC_RELEASE);
}

// The default terminate handler prints the type of the exception in flight,
// demangled; nothing is ever in flight here.
namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// Allocation. The runtime's nothrow forms catch the throwing form's failure,
// which brings in its exception personality, the unwinder and with them the
// POSIX thread layer; ours ask the heap directly. Running out of memory in a
// throwing allocation ends the process, as the uncaught failure would have.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
