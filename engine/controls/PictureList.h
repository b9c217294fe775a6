#pragma once
// PictureList: pictures all scaled to one size, the pictures of a list
// view's column titles and cells. Each added picture is drawn scaled into a
// canvas of the list's size and a copy of the canvas is kept, so every
// picture the list hands out has exactly that size.
//
// A list is named by its reference like every engine object. Another list
// may attach to it and share its pictures: they stay alive as long as one of
// the lists holding them does, so neither list can free them under the other.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/ControlRef.h"
#include "engine/core/Surface.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/ObjectHeader.h"

namespace engine {

struct PictureListMethods;

struct PictureList {
  static constexpr RefKind kRefKind = RefKind::PictureList;
  using Pictures = std::vector<gp::OwnedImage>;

  ObjectHeader header{};
  PictureList* selfPtr = nullptr;
  ControlRef ref = 0;
  int widthValue = 0;
  int heightValue = 0;
  std::shared_ptr<Pictures> pictures = std::make_shared<Pictures>();
  gp::OwnedBitmap canvas;
  OwnedGraphics canvasGraphics;

  // A new list with its reference; null when memory or references ran out.
  // Freed with its table's release.
  [[nodiscard]] static PictureList* make() noexcept;
  // The live list `ref` names, or nullptr.
  [[nodiscard]] static PictureList* fromRef(ControlRef ref) noexcept;

  // ---- Operations, in table order ----

  // Disposes every picture this list holds alone and empties it.
  void clear() noexcept;
  // Sets the size and makes the canvas: the reference, 0 when the canvas
  // cannot be made (a size below 1 × 1).
  ControlRef create(int width, int height) noexcept;
  [[nodiscard]] ControlRef handle() const noexcept { return ref; }
  [[nodiscard]] int width() const noexcept { return widthValue; }
  [[nodiscard]] int height() const noexcept { return heightValue; }
  // The picture at 1-based `index`, owned by the list; null when invalid.
  [[nodiscard]] Gdiplus::GpImage* pictureAt(int index) const noexcept;
  // The four ways of adding a picture. Each returns the new count, 0 when
  // the source gave no picture (or the list has no canvas).
  int addPictureFromHandle(intptr_t handle) noexcept;
  int addPictureFromBytes(const void* data, size_t size) noexcept;
  int addPictureFromHandleAlt(intptr_t handle) noexcept;
  // The caller keeps `image`.
  int addPicture(Gdiplus::GpImage* image) noexcept;
  // Shares the pictures (and size) of the list `other` names: 1 when it is live.
  int attach(ControlRef other) noexcept;
  // Gives the shared pictures back: this list is empty again.
  void detach() noexcept;
  [[nodiscard]] int isValidIndex(int index) const noexcept;
  [[nodiscard]] int count() const noexcept { return static_cast<int>(pictures->size()); }

 private:
  int addOwnedPicture(gp::OwnedImage source) noexcept;
};

struct PictureListMethods {
  ObjectMethods object;
  void (*clear)(ControlRef) noexcept;
  ControlRef (*create)(ControlRef, int width, int height) noexcept;
  ControlRef (*handle)(ControlRef) noexcept;
  int (*width)(ControlRef) noexcept;
  int (*height)(ControlRef) noexcept;
  Gdiplus::GpImage* (*pictureAt)(ControlRef, int) noexcept;
  int (*addPictureFromHandle)(ControlRef, intptr_t) noexcept;
  int (*addPictureFromBytes)(ControlRef, const void*, size_t) noexcept;
  int (*addPictureFromHandleAlt)(ControlRef, intptr_t) noexcept;
  int (*addPicture)(ControlRef, Gdiplus::GpImage*) noexcept;
  int (*attach)(ControlRef, ControlRef other) noexcept;
  void (*detach)(ControlRef) noexcept;
  int (*isValidIndex)(ControlRef, int) noexcept;
};

[[nodiscard]] const PictureListMethods& pictureListMethods() noexcept;

}  // namespace engine
