// Linked into the 32-bit suite: its output goes to a log file, which the C
// runtime buffers in blocks, so a crash under emulation would lose the lines
// that say which test was running. Unbuffered, the log ends at the culprit.
#include <cstdio>

namespace {
const int kUnbuffered = std::setvbuf(stdout, nullptr, _IONBF, 0);
}  // namespace
