// Linked into every shipped image (tamilo_shipped_image): the few entry
// points of the C++ runtime that the library's inline code calls to report a
// failure by throwing. Our code is built without exceptions, so such a throw
// could only end the process; these end it at once. Defining them here keeps
// the linker from pulling in the runtime's own versions and everything they
// drag along (the exception classes, a second, reference-counted string
// implementation the classes hold, and the name demangler of the default
// terminate handler): about a tenth of each image.
#include <bits/functexcept.h>
#include <cxxabi.h>

#include <cstdlib>

namespace std {

void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }

}  // namespace std

// The default terminate handler prints the type of the exception in flight,
// demangled; nothing is ever in flight here.
namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
