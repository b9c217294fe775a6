#pragma once
// Icons and cursors from the bytes of an .ico or .cur file held in memory.
#include <windows.h>

#include <cstddef>

namespace engine {

inline constexpr int kPictureIcon = 1;
inline constexpr int kPictureCursor = 2;

// Entry `entry` (from 1) of the file as an icon (type 1) or cursor (type 2)
// handle; nullptr when the bytes do not hold such an entry. The handle belongs
// to the caller (DestroyIcon / DestroyCursor).
[[nodiscard]] HANDLE loadPictureFromBytes(const void* bytes, size_t size, int type, int entry = 1) noexcept;

}  // namespace engine
