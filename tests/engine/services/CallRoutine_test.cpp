/*
 * Checks that callRoutine hands a list of words to a bare routine address in order, returns the
 * routine's result and copes with both calling conventions. The target routines weight each
 * argument by its position, so a swapped or lost word changes the result. Addresses that cannot be
 * executed must give 0 without a call.
 */
#include "engine/services/CallRoutine.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

intptr_t __cdecl sumCdecl(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g,
                          intptr_t h, intptr_t i, intptr_t j, intptr_t k, intptr_t l, intptr_t m, intptr_t n,
                          intptr_t o) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l + 13 * m +
         14 * n + 15 * o;
}

// Each argument becomes one decimal digit, so 1 to 5 in order read 12345. On i686 the routine
// removes its own arguments from the stack; on x64 the keyword has no effect.
intptr_t __stdcall weightedStdcall(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
  return a * 10000 + b * 1000 + c * 100 + d * 10 + e;
}

intptr_t __stdcall noArgs() { return 42; }

// A double in one of the first slots arrives as a double; later ones on the stack.
intptr_t __stdcall takesDoubles(double t, double v, intptr_t n, intptr_t i, double w) {
  return static_cast<intptr_t>(t * 1000 + v * 100 + n * 10 + i + w * 10000);
}

// A double as argument words: one 64-bit word on x64, two 32-bit words (low
// first) on i686.
void pushDouble(std::vector<intptr_t>& args, double d) {
  uint64_t b = 0;
  memcpy(&b, &d, sizeof b);
  if constexpr (sizeof(intptr_t) == 8) {
    args.push_back(static_cast<intptr_t>(b));
  } else {
    args.push_back(static_cast<intptr_t>(static_cast<uint32_t>(b)));
    args.push_back(static_cast<intptr_t>(static_cast<uint32_t>(b >> 32)));
  }
}

}  // namespace

TEST(CallRoutine, PassesFifteenArgumentsInOrderToCallerCleansRoutine) {
  intptr_t r = engine::callRoutine(reinterpret_cast<void*>(&sumCdecl),
                                   {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(r, 120);
  // Equal arguments cannot reveal a wrong order, falling ones can: 1 * 15 + 2 * 14 + ... + 15 * 1
  // = 680.
  r = engine::callRoutine(reinterpret_cast<void*>(&sumCdecl), {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  EXPECT_EQ(r, 680);
}

TEST(CallRoutine, CalleeCleansRoutineLeavesTheFrameIntact) {
  // Repeated calls: a stack imbalance would corrupt this frame quickly.
  volatile intptr_t guard = 0x5a5a;
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(engine::callRoutine(reinterpret_cast<void*>(&weightedStdcall), {1, 2, 3, 4, 5}), 12345);
    EXPECT_EQ(engine::callRoutine(reinterpret_cast<void*>(&noArgs), {}), 42);
  }
  EXPECT_EQ(guard, 0x5a5a);
}

TEST(CallRoutine, NullOrNonExecutableAddressIsNotCalled) {
  EXPECT_EQ(engine::callRoutine(nullptr, {1, 2}), 0);
  // Readable memory that holds no code, so a check for null or for mapped memory alone would let
  // the call through.
  static intptr_t data[4] = {};
  EXPECT_EQ(engine::callRoutine(data, {1}), 0);
  EXPECT_EQ(engine::callRoutine(reinterpret_cast<void*>(0x10), {}), 0);
}

TEST(CallRoutine, DoublesTravelAsTheirBitPatterns) {
  std::vector<intptr_t> args;
  pushDouble(args, 0.5);
  pushDouble(args, 2.0);
  args.push_back(3);
  args.push_back(4);
  // On i686 the list now has 3 * 2 + 2 = 8 words, on x64 it has 5.
  pushDouble(args, 1.0);
  intptr_t r = engine::callRoutine(reinterpret_cast<void*>(&takesDoubles), args);
  EXPECT_EQ(r, 500 + 200 + 30 + 4 + 10000);
}
