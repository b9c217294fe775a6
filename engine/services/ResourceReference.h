#pragma once
// Resource references: texts that name bytes, as window descriptions and
// control attributes give pictures, themes and passwords.
//
//   {65,66,67}       the bytes themselves ("." may stand for ","), each taken
//                    modulo 256; "{}" is no bytes
//   @USER:name       the bytes the program's resource loader gives for `name`
//   @FILE:path       the whole file at `path`
//   @URL:address     an address; it yields no bytes (nothing is downloaded)
//
// The kind is told by the CRC-32 of the upper-cased prefix, so "@user:" and
// "@File:" work too; the character after the prefix is not read. Anything
// else yields no bytes. Also compiled into the helper library, which resolves
// the pictures of control attributes itself.
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// The program's resource loader: gives the bytes for a resource name as the
// address of a length-counted block (its byte count in the 32-bit word before
// it, the block starting 8 bytes before the first byte) or 0; setting
// `*freeIt` asks for the block to be freed on the process heap afterwards.
using ResourceLoader = intptr_t(WINAPI*)(const char* name, int* freeIt);

enum class ReferenceKind { None, ByteList, ResourceName, FilePath, Address };

// CRC-32 values of the upper-cased prefixes that mark the kinds.
inline constexpr uint32_t kResourceNameCrc = 0x04934BB5;  // "@USER", five characters
inline constexpr uint32_t kFilePathCrc = 0x059FABEC;      // "@FILE", five characters
inline constexpr uint32_t kAddressCrc = 0x27C05917;       // "@URL", four characters

// Files larger than this are not read (a reference is a picture or a theme).
inline constexpr uint64_t kMaxReferencedFileSize = 64ull << 20;

// CRC-32 (the system's, initial value 0) of `text` upper-cased.
[[nodiscard]] uint32_t upperCrc32(std::string_view text) noexcept;
[[nodiscard]] ReferenceKind referenceKind(std::string_view reference) noexcept;
// The bytes of a "{...}" list.
[[nodiscard]] std::vector<uint8_t> parseByteList(std::string_view list) noexcept;
// The bytes a reference names; empty when it names none or they cannot be
// had (missing or locked file, unknown name, no loader).
[[nodiscard]] std::vector<uint8_t> resolveReference(std::string_view reference, ResourceLoader loader) noexcept;

}  // namespace engine
