#pragma once
// Registers the engine's control classes with the helper library.
namespace engine {
void registerControlClasses() noexcept;
}  // namespace engine
