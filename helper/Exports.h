#pragma once
// Exports of the helper library are plain C functions (caller-cleans), found
// by ordinal (vavez.def); the engine reaches them through its generic call.
#include <cstdint>

#define VZ_EXPORT __attribute__((used))
