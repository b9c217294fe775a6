#pragma once
// What the control tests share: the core tests' environment plus a default
// font and the built-in theme as the default theme, host windows to create
// controls in, and reading a control's own surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/EngineStartup.h"
#include "engine/services/Fonts.h"
#include "engine/services/HelperLibrary.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace controls_test {

class ControlsEnvironment : public core_test::EngineEnvironment {
 public:
  void SetUp() override {
    core_test::EngineEnvironment::SetUp();
    // A CJK family the test system has, so that measuring works for every text.
    font_ = engine::createFont(L"WenQuanYi Micro Hei", 12.0f, 0);
    engine::globals().defaultFont = font_;
    const auto package = testing_support::readFile(testing_support::exeDir() + L"default.theme");
    theme_ = engine::helper::loadTheme(package.data(), package.size());
    engine::helper::setDefaultTheme(theme_);
  }
  void TearDown() override {
    engine::helper::setDefaultTheme(0);
    if (theme_) engine::helper::releaseTheme(theme_);
    engine::globals().defaultFont = nullptr;
    if (font_) Gdiplus::DllExports::GdipDeleteFont(font_);
    core_test::EngineEnvironment::TearDown();
  }
  static intptr_t theme() { return theme_; }

 private:
  Gdiplus::GpFont* font_ = nullptr;
  static inline intptr_t theme_ = 0;
};

// Premultiplied BGRA pixel of a control's surface (0xAARRGGBB as a number).
inline uint32_t pixelAt(const engine::Control& c, int x, int y) {
  return static_cast<const uint32_t*>(c.bits)[static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x)];
}
inline unsigned alphaAt(const engine::Control& c, int x, int y) { return pixelAt(c, x, y) >> 24; }

// Rows [top, bottom] holding any pixel with alpha, -1 when none.
struct InkRows {
  int top = -1;
  int bottom = -1;
};
inline InkRows inkRows(const engine::Control& c, int left = 0, int right = -1) {
  InkRows rows;
  if (right < 0) right = c.w - 1;
  for (int y = 0; y < c.h; ++y) {
    for (int x = left; x <= right; ++x) {
      if (alphaAt(c, x, y)) {
        if (rows.top < 0) rows.top = y;
        rows.bottom = y;
        break;
      }
    }
  }
  return rows;
}

// Controls made by a test and released at its end; T is the record type.
struct Objects {
  std::vector<engine::Control*> made;
  ~Objects() {
    for (engine::Control* c : made) c->header.methods->release(c);
  }
  template <class T>
  T* keep(T* object) {
    made.push_back(object);
    return object;
  }
};

// What reached a host window's message hook.
struct HookLog {
  std::vector<core_test::Seen> seen;
  std::vector<core_test::Seen> of(UINT message) const {
    std::vector<core_test::Seen> out;
    for (const auto& s : seen) {
      if (s.message == message) out.push_back(s);
    }
    return out;
  }
};

inline intptr_t hookRecorder(intptr_t* user, intptr_t, intptr_t message, intptr_t wParam, intptr_t lParam) {
  auto* log = reinterpret_cast<HookLog*>(*user);
  log->seen.push_back({static_cast<UINT>(message), static_cast<WPARAM>(wParam), lParam});
  return 0;
}

inline void recordHostMessages(core_test::TestHost& host, HookLog& log) {
  host.host->setMessageHook(reinterpret_cast<const void*>(&hookRecorder), reinterpret_cast<intptr_t>(&log));
}

}  // namespace controls_test
