#include "engine/services/IconFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

HANDLE loadPictureFromBytes(const void* bytes, size_t size, int type, int entry) noexcept {
  const auto* file = static_cast<const uint8_t*>(bytes);
  if (!file || size < 6 || entry < 1) return nullptr;
  const uint16_t count = read16(file + 4);
  if (count < entry) return nullptr;
  const size_t dir = 6 + static_cast<size_t>(entry - 1) * 16;
  if (dir + 16 > size) return nullptr;
  const bool isIcon = read16(file + 2) == 1;
  const uint32_t length = read32(file + dir + 8);
  const uint32_t offset = read32(file + dir + 12);
  // Every length and offset comes from the file: check them against its size.
  if (offset > size || length > size - offset || length == 0) return nullptr;

  // CreateIconFromResourceEx wants the image data, preceded for a cursor by
  // its hot spot (the two 16-bit values at offset 4 of the directory entry).
  std::vector<uint8_t> resource;
  if (!isIcon) resource.insert(resource.end(), file + dir + 4, file + dir + 8);
  resource.insert(resource.end(), file + offset, file + offset + length);

  HICON made = CreateIconFromResourceEx(resource.data(), static_cast<DWORD>(resource.size()), isIcon ? TRUE : FALSE,
                                        0x30000, file[dir], file[dir + 1], LR_DEFAULTCOLOR);
  if (!made) return nullptr;
  const UINT imageType = type == kPictureCursor ? IMAGE_CURSOR : IMAGE_ICON;
  HANDLE copy = CopyImage(made, imageType, 0, 0, LR_COPYRETURNORG);
  if (copy != made) DestroyIcon(made);
  return copy;
}

}  // namespace engine
