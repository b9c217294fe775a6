// The product's delay-load helper: libraries come from the system directory,
// and the first call of a function keeps every argument register.
#include "engine/services/DllSearch.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace {

using namespace Gdiplus::DllExports;

// Nothing else in the product or its tests calls GdipCreateMatrix2, so this
// is its first call in the process: it goes through the delay-load stub and
// the binding (with the library itself when nothing used GDI+ before). Its
// first four arguments travel in the floating-point registers on x64.
TEST(DelayLoad, FirstCallKeepsFloatingPointArguments) {
  Gdiplus::GpMatrix* matrix = nullptr;
  ASSERT_EQ(GdipCreateMatrix2(1.5f, -2.25f, 3.75f, 4.125f, 5.5f, -6.0f, &matrix), Gdiplus::Ok);
  float elements[6] = {};
  ASSERT_EQ(GdipGetMatrixElements(matrix, elements), Gdiplus::Ok);
  GdipDeleteMatrix(matrix);
  const float expected[6] = {1.5f, -2.25f, 3.75f, 4.125f, 5.5f, -6.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(elements[i], expected[i]) << "element " << i;

  // Bound from the system directory.
  wchar_t system[MAX_PATH];
  wchar_t loaded[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_GT(GetModuleFileNameW(GetModuleHandleW(L"gdiplus.dll"), loaded, MAX_PATH), 0u);
  EXPECT_EQ(CompareStringOrdinal(loaded, static_cast<int>(length), system, static_cast<int>(length), TRUE),
            CSTR_EQUAL);
}

TEST(LoadSystemLibrary, RefusesPathsAndForeignNames) {
  EXPECT_EQ(engine::loadSystemLibrary(L""), nullptr);
  EXPECT_EQ(engine::loadSystemLibrary(L".\\gdiplus.dll"), nullptr);
  EXPECT_EQ(engine::loadSystemLibrary(L"C:gdiplus.dll"), nullptr);
  EXPECT_EQ(engine::loadSystemLibrary("gdi\xe9plus.dll"), nullptr);
  EXPECT_EQ(engine::loadSystemLibrary(L"no-such-library-here.dll"), nullptr);
  const HMODULE shell = engine::loadSystemLibrary("shlwapi.dll");
  EXPECT_NE(shell, nullptr);
  if (shell) FreeLibrary(shell);
}

}  // namespace
