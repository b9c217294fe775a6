// The helper library's bindings, method thunks, blur behind and pictures
// made from Windows handles, called by ordinal as the engine calls them.
#include <gtest/gtest.h>
#include <windows.h>
#include <dwmapi.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <vector>

#include "engine/services/HelperLibrary.h"
#include "engine/services/ObjectHeader.h"
#include "tests/support/TestSupport.h"

namespace helper = engine::helper;
using helper::Ordinal;

namespace {

// Besides loading the library once for the suite, this starts GDI+, because the tests read and
// dispose the returned pictures through GDI+ functions of their own.
class HelperServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryW((testing_support::exeDir() + L"vavez.dll").c_str());
    helperChoice_.choose(module_);
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
  }
  // GDI+ is shut down last, after the library that makes GDI+ pictures has been released.
  static void TearDownTestSuite() {
    helperChoice_.restore();
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    Gdiplus::GdiplusShutdown(gdiplusToken_);
  }
  void SetUp() override { ASSERT_NE(module_, nullptr) << "vavez.dll not found beside the test"; }

  static inline HMODULE module_ = nullptr;
  static inline ULONG_PTR gdiplusToken_ = 0;
  static inline testing_support::HelperModuleChoice helperChoice_;
};

// ---------------------------------------------------------------------------
// Bindings

int releases = 0;

struct Native {
  engine::ObjectHeader header;
  // The address of this field is the object's reference, and its content leads back to the object.
  void* selfPtr;
  intptr_t ref() { return reinterpret_cast<intptr_t>(&selfPtr); }
};

// Deletes the object, so it is only valid for those cloneNative() made, not for the ones the test
// keeps on its stack.
void releaseNative(void* object) noexcept {
  ++releases;
  delete static_cast<Native*>(object);
}
// Ignores the prototype and builds a fresh object. Its method table stays null here, since
// kNativeMethods is defined further down and itself names this function.
intptr_t cloneNative(void*) noexcept {
  auto* made = new Native{};
  made->header.methods = nullptr;  // set below
  made->selfPtr = made;
  return made->ref();
}
intptr_t selfNative(void* object) noexcept { return static_cast<Native*>(object)->ref(); }
const engine::ObjectMethods kNativeMethods = {&releaseNative, &cloneNative, &selfNative};
// Fills in the table cloneNative() left null. The reference is read as a pointer to the object,
// which works because selfPtr is already set.
intptr_t cloneNativeWithTable(void* object) noexcept {
  const intptr_t ref = cloneNative(object);
  (*reinterpret_cast<Native**>(ref))->header.methods = &kNativeMethods;
  return ref;
}
// Only the prototype uses this table. Its clones carry kNativeMethods, whose release entry is the
// same function, so releases counts them all.
const engine::ObjectMethods kPrototypeMethods = {&releaseNative, &cloneNativeWithTable, &selfNative};

TEST_F(HelperServices, ABoundObjectIsOwnedByItsVariableUntilUnbound) {
  Native prototype{{&kPrototypeMethods}, nullptr};
  prototype.selfPtr = &prototype;
  ASSERT_EQ(helper::registerClass(prototype.ref(), "TESTNATIVE", 1), 1);
  const intptr_t first = helper::createObject("TESTNATIVE", nullptr);
  const intptr_t second = helper::createObject("TESTNATIVE", nullptr);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // Seven pointer-sized elements take at least 28 bytes even in a 32-bit build, so the larger
  // count used below stays inside the array.
  intptr_t variable[7] = {};
  const auto var = reinterpret_cast<intptr_t>(variable);
  releases = 0;

  // These three refused calls must not take ownership of the object, since the same one is bound
  // successfully right after them.
  EXPECT_EQ(helper::call(Ordinal::BindObject, {var, first, 5}), 0) << "only 4 or 28 bytes";
  EXPECT_EQ(helper::call(Ordinal::BindObject, {0, first, 28}), 0);
  EXPECT_EQ(helper::call(Ordinal::BindObject, {var, 0, 28}), 0);
  ASSERT_EQ(helper::call(Ordinal::BindObject, {var, first, 28}), 1);
  // A wrong count leaves the binding in place: the first object is still bound and is released
  // only when the second replaces it.
  EXPECT_EQ(helper::call(Ordinal::UnbindObject, {var, 4}), 0) << "the count must be the binding's";
  EXPECT_EQ(releases, 0);

  ASSERT_EQ(helper::call(Ordinal::BindObject, {var, second, 28}), 1);
  EXPECT_EQ(releases, 1) << "binding another object releases the one it replaces";
  EXPECT_EQ(helper::call(Ordinal::UnbindObject, {var, 28}), 1);
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(helper::call(Ordinal::UnbindObject, {var, 28}), 0) << "nothing bound any more";

  // An object the library did not make is remembered, never released.
  Native own{{&kNativeMethods}, nullptr};
  // This object is on the stack, so a release would both raise the count and delete memory that
  // new never returned. The count staying at 2 rules that out.
  own.selfPtr = &own;
  ASSERT_EQ(helper::call(Ordinal::BindObject, {var, own.ref(), 4}), 1);
  EXPECT_EQ(helper::call(Ordinal::UnbindObject, {var, 4}), 1);
  EXPECT_EQ(releases, 2);
}

// ---------------------------------------------------------------------------
// Method thunks

struct Target {
  int calls = 0;
  HWND lastWindowArgument = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The method has the window procedure's shape with the object first.
LRESULT CALLBACK targetMethod(Target* target, UINT message, WPARAM wParam, LPARAM lParam) {
  ++target->calls;
  target->message = message;
  target->wParam = wParam;
  target->lParam = lParam;
  // The sum makes the result depend on both parameters, so a right answer shows that they arrived
  // in order of place and that the return value came back through the thunk.
  return static_cast<LRESULT>(wParam + lParam);
}

TEST_F(HelperServices, AMethodThunkIsAnExecuteOnlyWindowProcedureThatCallsTheMethodWithItsObject) {
  // The object is named only when the thunk is made, so it has to outlive every call through that
  // thunk.
  Target target;
  const intptr_t thunk = helper::call(Ordinal::MakeMethodThunk,
                                      {reinterpret_cast<intptr_t>(&target), reinterpret_cast<intptr_t>(&targetMethod)});
  ASSERT_NE(thunk, 0);
  MEMORY_BASIC_INFORMATION memory{};
  ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(thunk), &memory, sizeof memory), 0u);
  // Compared for equality, so a page that is executable and also readable, PAGE_EXECUTE_READ,
  // fails as well.
  EXPECT_EQ(memory.Protect, static_cast<DWORD>(PAGE_EXECUTE)) << "executable, neither writable nor readable";

  // Called directly, as the system calls a window procedure.
  const auto procedure = reinterpret_cast<WNDPROC>(thunk);
  // The window handle 0x1234 is only a placeholder: the thunk passes the address of target in its
  // position, and the other three arguments go through unchanged, giving 40 + 2 = 42.
  EXPECT_EQ(CallWindowProcW(procedure, reinterpret_cast<HWND>(0x1234), WM_USER + 5, 40, 2), 42);
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.message, static_cast<UINT>(WM_USER + 5));

  // As the procedure of a real window: every message reaches the object.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const auto old = SetWindowLongPtrW(window, GWLP_WNDPROC, thunk);
  // The count is taken after the procedure is swapped in, so only the one message sent next is
  // measured.
  const int before = target.calls;
  EXPECT_EQ(SendMessageW(window, WM_USER + 9, 7, 8), 15);
  EXPECT_EQ(target.calls, before + 1);
  EXPECT_EQ(target.wParam, 7u);
  // The original procedure goes back first, because DestroyWindow sends further messages. They
  // should reach the control's own code, and nothing may still point at the thunk when its memory
  // is freed.
  SetWindowLongPtrW(window, GWLP_WNDPROC, old);
  DestroyWindow(window);
  // MEM_RELEASE needs size 0 and the exact base of an allocation, so success also shows that the
  // thunk starts a region of its own.
  EXPECT_TRUE(VirtualFree(reinterpret_cast<void*>(thunk), 0, MEM_RELEASE)) << "the caller frees it";

  // Without a method there is nothing to call, so no thunk is made and the answer is 0.
  EXPECT_EQ(helper::call(Ordinal::MakeMethodThunk, {reinterpret_cast<intptr_t>(&target), 0}), 0);
}

// ---------------------------------------------------------------------------
// Blur behind

TEST_F(HelperServices, BlurBehindAnswersWhatThePlatformAnswers) {
  HWND window = CreateWindowExW(WS_EX_LAYERED, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  // In the one-process 32-bit suite another test may have loaded it already.
  const bool loadedBefore = GetModuleHandleW(L"dwmapi.dll") != nullptr;
  // The answer is kept and compared below with what the same request gets when the test makes it
  // directly.
  const intptr_t answered = helper::call(Ordinal::SetBlurBehind, {reinterpret_cast<intptr_t>(window), 0, 255});
  // The library asked the platform, through its library from the system directory.
  HMODULE loaded = GetModuleHandleW(L"dwmapi.dll");
  ASSERT_NE(loaded, nullptr) << (loadedBefore ? "" : "the library did not ask the platform");
  wchar_t path[MAX_PATH] = {};
  GetSystemDirectoryW(path, MAX_PATH);
  wcscat_s(path, L"\\dwmapi.dll");
  wchar_t loadedPath[MAX_PATH] = {};
  GetModuleFileNameW(loaded, loadedPath, MAX_PATH);
  // Ignores case, since Windows paths may differ in case and still name the same file.
  EXPECT_EQ(_wcsicmp(loadedPath, path), 0);
  // Takes a reference of the test's own, so the function address fetched below stays valid until
  // the matching FreeLibrary at the end.
  HMODULE dwm = LoadLibraryW(path);
  intptr_t expected = 0;
  if (dwm) {
    using Enable = HRESULT(WINAPI*)(HWND, const DWM_BLURBEHIND*);
    auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmEnableBlurBehindWindow")));
    // DWM_BB_ENABLE marks only the enable field as set, so the null region and the last field are
    // not taken into account.
    DWM_BLURBEHIND blur{DWM_BB_ENABLE, TRUE, nullptr, FALSE};
    // Expects 1 only if the function exists and succeeds. Taking the answer from the platform lets
    // the test hold whether or not blur is available.
    expected = enable && SUCCEEDED(enable(window, &blur)) ? 1 : 0;
  }
  EXPECT_EQ(answered, expected);
  EXPECT_EQ(helper::call(Ordinal::SetBlurBehind, {0x12345, 0, 255}), 0) << "not a window";
  DestroyWindow(window);
  if (dwm) FreeLibrary(dwm);
}

// ---------------------------------------------------------------------------
// Pictures from handles

Gdiplus::ARGB pixelOf(intptr_t picture, int x, int y) {
  // The status of the call is not looked at, so a read that writes nothing gives 0.
  Gdiplus::ARGB colour = 0;
  Gdiplus::DllExports::GdipBitmapGetPixel(reinterpret_cast<Gdiplus::GpBitmap*>(picture), x, y, &colour);
  return colour;
}

void dispose(intptr_t picture) {
  // A result of 0 means no picture was made, so there is nothing to free.
  if (picture) Gdiplus::DllExports::GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(picture));
}

// A 2 x 1 top-down 32-bit DIB section: a half-transparent red, an opaque blue.
HBITMAP makeBitmap(uint32_t left, uint32_t right) { return testing_support::dibSection(2, 1, {left, right}); }

TEST_F(HelperServices, PicturesFromBitmapsKeepOrIgnoreTheAlphaAndLeaveTheHandleAlone) {
  HBITMAP bitmap = makeBitmap(0x80FF0000u, 0xFF0000FFu);
  ASSERT_NE(bitmap, nullptr);
  const intptr_t kept = helper::call(Ordinal::ImageFromHandle, {reinterpret_cast<intptr_t>(bitmap)});
  // The same bitmap through the other ordinal, which ignores the alpha: 0x80FF0000 becomes
  // 0xFFFF0000, with the red left at full strength rather than scaled by the old alpha.
  const intptr_t opaque = helper::call(Ordinal::ImageFromHandleAlt, {reinterpret_cast<intptr_t>(bitmap)});
  ASSERT_NE(kept, 0);
  ASSERT_NE(opaque, 0);
  EXPECT_EQ(pixelOf(kept, 0, 0), 0x80FF0000u);
  EXPECT_EQ(pixelOf(kept, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(pixelOf(opaque, 0, 0), 0xFFFF0000u);
  dispose(kept);
  dispose(opaque);
  // The pictures were copies: the bitmap is still the caller's, whole.
  BITMAP info{};
  // Asked only after both pictures are disposed, so a picture that had taken over the handle would
  // have destroyed it by now.
  EXPECT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 2);
  DeleteObject(bitmap);

  // A bitmap whose fourth byte is 0 everywhere has no alpha: opaque.
  HBITMAP plain = makeBitmap(0x00112233u, 0x00445566u);
  // With alpha 0 in both pixels, keeping it would give an invisible picture. The expected result
  // is 0x00112233 turned into 0xFF112233.
  const intptr_t picture = helper::call(Ordinal::ImageFromHandle, {reinterpret_cast<intptr_t>(plain)});
  EXPECT_EQ(pixelOf(picture, 0, 0), 0xFF112233u);
  dispose(picture);
  DeleteObject(plain);
}

TEST_F(HelperServices, PicturesFromIconsTakeTheirAlphaOrTheirMask) {
  // A 2 x 1 icon with alpha, and one without alpha whose mask hides its right pixel.
  HBITMAP colour = makeBitmap(0x40FF0000u, 0xFF00FF00u);
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
  // TRUE makes this an icon rather than a cursor, so the two hotspot values are ignored.
  // CreateIconIndirect copies both bitmaps, which is why the test deletes its own as well as the
  // icon.
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON withAlpha = CreateIconIndirect(&info);
  ASSERT_NE(withAlpha, nullptr);
  const intptr_t picture = helper::call(Ordinal::ImageFromHandle, {reinterpret_cast<intptr_t>(withAlpha)});
  ASSERT_NE(picture, 0);
  EXPECT_EQ(pixelOf(picture, 0, 0), 0x40FF0000u);
  EXPECT_EQ(pixelOf(picture, 1, 0), 0xFF00FF00u);
  dispose(picture);
  const intptr_t alt = helper::call(Ordinal::ImageFromHandleAlt, {reinterpret_cast<intptr_t>(withAlpha)});
  // The alternate ordinal drops an icon's alpha as it does a bitmap's: 0x40FF0000 becomes
  // 0xFFFF0000.
  EXPECT_EQ(pixelOf(alt, 0, 0), 0xFFFF0000u);
  dispose(alt);
  DestroyIcon(withAlpha);
  DeleteObject(colour);
  DeleteObject(mask);

  HBITMAP noAlpha = makeBitmap(0x00FF0000u, 0x0000FF00u);
  // The highest bit is the leftmost pixel, and a 1 means transparent. Rows are padded to 16 bits,
  // so two pixels still need two bytes.
  const BYTE maskBits[2] = {0x40, 0};  // 01000000: the right pixel is masked out
  HBITMAP holes = CreateBitmap(2, 1, 1, 1, maskBits);
  ICONINFO plainInfo{TRUE, 0, 0, holes, noAlpha};
  HICON plainIcon = CreateIconIndirect(&plainInfo);
  ASSERT_NE(plainIcon, nullptr);
  const intptr_t masked = helper::call(Ordinal::ImageFromHandle, {reinterpret_cast<intptr_t>(plainIcon)});
  ASSERT_NE(masked, 0);
  // The mask bit of the left pixel is 0, so it shows and becomes opaque: 0x00FF0000 turns into
  // 0xFFFF0000.
  EXPECT_EQ(pixelOf(masked, 0, 0), 0xFFFF0000u);
  // The shift leaves only the alpha byte; the colour of a fully transparent pixel does not matter.
  EXPECT_EQ(pixelOf(masked, 1, 0) >> 24, 0u) << "masked out";
  dispose(masked);
  DestroyIcon(plainIcon);
  DeleteObject(noAlpha);
  DeleteObject(holes);

  // A null handle and a number that is no handle both give 0 instead of a picture.
  EXPECT_EQ(helper::call(Ordinal::ImageFromHandle, {0}), 0);
  EXPECT_EQ(helper::call(Ordinal::ImageFromHandle, {0x777}), 0) << "not a picture handle";
}

}  // namespace
