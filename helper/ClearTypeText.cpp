// Ordinal 9: draws text for controls whose text-rendering hint is ClearType.
//
// ClearType's sub-pixel output carries no alpha, so on the engine's
// premultiplied layered surfaces it would leave opaque colour fringes. The
// text is drawn with grey-scale anti-aliasing instead, and the graphics' own
// hint is put back afterwards.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "helper/Exports.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

class HintOverride {
 public:
  HintOverride(GpGraphics* graphics, TextRenderingHint hint) noexcept : graphics_(graphics) {
    restore_ = GdipGetTextRenderingHint(graphics_, &saved_) == Ok;
    GdipSetTextRenderingHint(graphics_, hint);
  }
  ~HintOverride() {
    if (restore_) GdipSetTextRenderingHint(graphics_, saved_);
  }
  HintOverride(const HintOverride&) = delete;
  HintOverride& operator=(const HintOverride&) = delete;

 private:
  GpGraphics* graphics_;
  TextRenderingHint saved_ = TextRenderingHintSystemDefault;
  bool restore_ = false;
};

}  // namespace

extern "C" {
// Returns 1 when the text was drawn, 0 otherwise.
VZ_EXPORT intptr_t vz_drawClearTypeText(intptr_t graphicsArg, intptr_t textArg, intptr_t left, intptr_t top,
                                        intptr_t width, intptr_t height, intptr_t fontArg, intptr_t argb,
                                        intptr_t formatArg) {
  auto* graphics = reinterpret_cast<GpGraphics*>(graphicsArg);
  const auto* text = reinterpret_cast<const WCHAR*>(textArg);
  const auto* font = reinterpret_cast<const GpFont*>(fontArg);
  const auto* format = reinterpret_cast<const GpStringFormat*>(formatArg);
  if (!graphics || !text || !font) return 0;

  GpSolidFill* rawBrush = nullptr;
  if (GdipCreateSolidFill(static_cast<ARGB>(static_cast<uint32_t>(argb)), &rawBrush) != Ok) return 0;
  const RectF layout(static_cast<REAL>(static_cast<int32_t>(left)), static_cast<REAL>(static_cast<int32_t>(top)),
                     static_cast<REAL>(static_cast<int32_t>(width)), static_cast<REAL>(static_cast<int32_t>(height)));
  GpStatus status = GenericError;
  {
    HintOverride hint(graphics, TextRenderingHintAntiAliasGridFit);
    status = GdipDrawString(graphics, text, lstrlenW(text), font, &layout, format, rawBrush);
  }
  GdipDeleteBrush(rawBrush);
  return status == Ok ? 1 : 0;
}
}
