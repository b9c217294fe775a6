/*
 * Scales pictures to a common size and keeps them in a vector that several lists may hold through
 * a shared pointer. create has to succeed before a picture can be added, because each addition is
 * drawn on the canvas it makes and then cloned. The handle and byte sources first become an owned
 * image, pass through addOwnedPicture and end in addPicture. clear and detach can swap in a fresh
 * vector, which leaves the other holders' pictures alone. Outside callers reach the operations by
 * reference through the method table at the end.
 */
#include "engine/controls/PictureList.h"

#include <new>

#include "engine/core/Control.h"
#include "engine/services/Drawing.h"
#include "engine/services/HelperLibrary.h"
#include "engine/services/Images.h"

namespace engine {

namespace {

void releasePictureList(void* object) noexcept {
  auto* list = static_cast<PictureList*>(object);
  if (!list) return;
  const ControlRef slot = list->ref;
  // The reference is withdrawn before anything is torn down, so it stops naming a list that is
  // half dismantled.
  unregisterLiveRef(slot);
  // Pictures first, then the canvas's Graphics before its bitmap.
  list->clear();
  list->canvasGraphics.reset();
  list->canvas.reset();
  // The delete sits in the callback handed to retireObject, so the list must not be touched after
  // this call.
  retireObject(slot, list, [](void* o) noexcept { delete static_cast<PictureList*>(o); });
}

// The copy takes over the size and gets a canvas of its own; it starts with no pictures. A source
// whose size was never set yields a list without a canvas.
intptr_t clonePictureList(void* object) noexcept {
  const auto* source = static_cast<const PictureList*>(object);
  PictureList* copy = PictureList::make();
  if (!copy) return 0;
  if (source && source->widthValue > 0) copy->create(source->widthValue, source->heightValue);
  return copy->ref;
}

intptr_t selfOfPictureList(void* object) noexcept {
  const auto* list = static_cast<const PictureList*>(object);
  return list ? list->ref : 0;
}

}  // namespace

PictureList* PictureList::make() noexcept {
  auto* list = new (std::nothrow) PictureList;
  if (!list) return nullptr;
  list->header.methods = &pictureListMethods().object;
  list->selfPtr = list;
  list->ref = registerLiveRef(list, RefKind::PictureList);
  // Without a reference nobody could name or release the list, so it is deleted here.
  if (!list->ref) {
    delete list;
    return nullptr;
  }
  return list;
}

PictureList* PictureList::fromRef(ControlRef ref) noexcept {
  // Asking for this one kind is what makes the cast valid: the pointer was registered under it in
  // make.
  return static_cast<PictureList*>(resolveRef(ref, RefKind::PictureList));
}

void PictureList::clear() noexcept {
  // Shared pictures stay with the lists that still hold them.
  if (pictures.use_count() > 1) {
    // A new vector replaces the shared one. If A and B share three pictures, B.clear() leaves B
    // with none and A with its three.
    pictures = std::make_shared<Pictures>();
    return;
  }
  pictures->clear();
}

ControlRef PictureList::create(int width, int height) noexcept {
  // The Graphics draws on the canvas bitmap, so it has to go before the bitmap is replaced.
  canvasGraphics.reset();
  canvas.reset(gp::makeArgbBitmap(width, height).release());
  if (!canvas) return 0;
  canvasGraphics.reset(gp::graphicsOf(canvas).release());
  if (!canvasGraphics) {
    canvas.reset();
    return 0;
  }
  // The size is stored only when both canvas and Graphics exist.
  widthValue = width;
  heightValue = height;
  return ref;
}

Gdiplus::GpImage* PictureList::pictureAt(int index) const noexcept {
  if (!isValidIndex(index)) return nullptr;
  // Callers count from 1, the vector from 0: index 1 is element 0.
  return (*pictures)[static_cast<size_t>(index - 1)];
}

int PictureList::addPicture(Gdiplus::GpImage* image) noexcept {
  if (!image || !canvas || !canvasGraphics) return 0;
  // The canvas is reused for each addition. Without clearing it to transparent, the previous
  // picture would show through the transparent parts of this one.
  clearGraphics(canvasGraphics, 0);
  drawImage(canvasGraphics, image, rectFromInts(0, 0, widthValue, heightValue));
  Gdiplus::GpImage* copy = nullptr;
  // The clone is what the list keeps, because the next addition draws over the canvas.
  if (Gdiplus::DllExports::GdipCloneImage(canvas, &copy) != Gdiplus::Ok || !copy) return 0;
  gp::OwnedImage kept(copy);
  // An attached list adds to the pictures it shares.
  pictures->push_back(std::move(kept));
  return count();
}

// Takes ownership of the source. addPicture keeps only its scaled clone, so the source image is
// freed when this call is over.
int PictureList::addOwnedPicture(gp::OwnedImage source) noexcept {
  if (!source) return 0;
  return addPicture(source);
}

int PictureList::addPictureFromHandle(intptr_t handle) noexcept {
  // The helper returns the image as an integer; 0 becomes a null image, which addOwnedPicture
  // answers with 0.
  auto* image = reinterpret_cast<Gdiplus::GpImage*>(helper::call(helper::Ordinal::ImageFromHandle, {handle}));
  return addOwnedPicture(gp::OwnedImage(image));
}

int PictureList::addPictureFromHandleAlt(intptr_t handle) noexcept {
  auto* image = reinterpret_cast<Gdiplus::GpImage*>(helper::call(helper::Ordinal::ImageFromHandleAlt, {handle}));
  return addOwnedPicture(gp::OwnedImage(image));
}

int PictureList::addPictureFromBytes(const void* data, size_t size) noexcept {
  return addOwnedPicture(gp::OwnedImage(loadImageFromBytes(data, size)));
}

int PictureList::attach(ControlRef other) noexcept {
  const PictureList* source = fromRef(other);
  if (!source || source == this) return 0;
  // Assigning the shared pointer lets go of this list's former pictures, which are freed if no
  // other list holds them.
  pictures = source->pictures;
  widthValue = source->widthValue;
  heightValue = source->heightValue;
  return 1;
}

void PictureList::detach() noexcept { pictures = std::make_shared<Pictures>(); }

int PictureList::isValidIndex(int index) const noexcept {
  // The lower bound is tested first, so a negative index never reaches the unsigned cast. With
  // three pictures, 1 to 3 are valid.
  return index >= 1 && static_cast<size_t>(index) <= pictures->size() ? 1 : 0;
}

const PictureListMethods& pictureListMethods() noexcept {
  static const PictureListMethods table = [] {
    PictureListMethods t{};
    t.object.release = &releasePictureList;
    t.object.clone = &clonePictureList;
    t.object.self = &selfOfPictureList;
    t.clear = &MethodThunk<&PictureList::clear>::call;
    t.create = &MethodThunk<&PictureList::create>::call;
    t.handle = &MethodThunk<&PictureList::handle>::call;
    t.width = &MethodThunk<&PictureList::width>::call;
    t.height = &MethodThunk<&PictureList::height>::call;
    t.pictureAt = &MethodThunk<&PictureList::pictureAt>::call;
    t.addPictureFromHandle = &MethodThunk<&PictureList::addPictureFromHandle>::call;
    t.addPictureFromBytes = &MethodThunk<&PictureList::addPictureFromBytes>::call;
    t.addPictureFromHandleAlt = &MethodThunk<&PictureList::addPictureFromHandleAlt>::call;
    t.addPicture = &MethodThunk<&PictureList::addPicture>::call;
    t.attach = &MethodThunk<&PictureList::attach>::call;
    t.detach = &MethodThunk<&PictureList::detach>::call;
    t.isValidIndex = &MethodThunk<&PictureList::isValidIndex>::call;
    return t;
  }();
  return table;
}

}  // namespace engine
