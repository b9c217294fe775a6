// ImageBox: draw modes, frame delays of animated pictures and the frame
// rhythm driven by the class timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/controls/ImageBox.h"
#include "engine/core/Messages.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::Objects;
using controls_test::pixelAt;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// A GIF of 1 x 1 frames in colours red, green, blue, black (by index), each
// with its delay in hundredths of a second.
Bytes animatedGif(const std::vector<std::pair<int, int>>& frames) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0,
                              0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
  const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  gif.insert(gif.end(), std::begin(loop), std::end(loop));
  for (const auto& [colour, delay] : frames) {
    const uint8_t control[] = {0x21, 0xF9, 4, 0, static_cast<uint8_t>(delay & 0xFF), static_cast<uint8_t>(delay >> 8), 0,
                               0};
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    // LZW, minimum code size 2: clear (4), the pixel's index, end (5) in 3-bit codes.
    const uint8_t data[] = {2, 2, static_cast<uint8_t>(0x44 | (colour << 3)), 1, 0};
    gif.insert(gif.end(), std::begin(control), std::end(control));
    gif.insert(gif.end(), std::begin(image), std::end(image));
    gif.insert(gif.end(), std::begin(data), std::end(data));
  }
  gif.push_back(0x3B);
  return Bytes(gif.data(), gif.size());
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// The colour a pixel shows, whatever its coverage: a stretched 1 x 1 frame
// is interpolated towards transparent, so only the visible channel counts.
uint32_t shown(uint32_t pixel) {
  if ((pixel >> 24) < 0x30) return 0;
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  if (r > 4 * (g + b + 1) / 2) return kRed;
  if (g > 4 * (r + b + 1) / 2) return kGreen;
  if (b > 4 * (r + g + 1) / 2) return kBlue;
  return pixel;
}

ImageBox* makeBox(core_test::TestHost& host, Objects& objects, ImageBoxArgs args, int w = 20, int h = 20) {
  ImageBox* box = objects.keep(newImageBox());
  EXPECT_NE(box->create(host.parentArg(), 0, 0, w, h, args), 0);
  return box;
}

TEST(ImageBoxAnimation, FramesAdvanceOnTheClassTimerWithTheirDelays) {
  core_test::TestHost host;
  Objects objects;
  ImageBoxArgs args;
  args.picture = animatedGif({{0, 0}, {1, 30}, {2, 7}});
  args.animate = 1;
  ImageBox* box = makeBox(host, objects, args);
  ASSERT_EQ(box->frameCount, 3);
  EXPECT_EQ(box->frameDelays, (std::vector<int32_t>{10, 30, 10})) << "delays below 10 become 10";
  EXPECT_EQ(box->frameDelayMs(1), 100);
  EXPECT_EQ(box->frameDelayMs(2), 300);
  EXPECT_EQ(box->frameDelayMs(4), 100) << "a frame without an entry stays 100 ms";

  // Creation painted frame 1 and armed the timer for the next.
  EXPECT_EQ(box->frameTimerRunning, 1);
  EXPECT_EQ(box->currentFrame, 2);
  EXPECT_EQ(shown(pixelAt(*box, 10, 10)), kRed);
  // Ordinary repaints leave the rhythm alone.
  dispatchToControl(box->ref, WM_PAINT, 0, 0);
  EXPECT_EQ(box->currentFrame, 2);
  const uint32_t expected[] = {kGreen, kBlue, kRed, kGreen};
  for (uint32_t colour : expected) {
    dispatchToControl(box->ref, WM_TIMER, static_cast<WPARAM>(box->ref), 0);
    EXPECT_EQ(shown(pixelAt(*box, 10, 10)), colour);
  }
  // Animation off: the next tick stops the timer and keeps the last frame.
  box->animateFlag = 0;
  dispatchToControl(box->ref, WM_TIMER, static_cast<WPARAM>(box->ref), 0);
  EXPECT_EQ(box->frameTimerRunning, 0);
  EXPECT_EQ(shown(pixelAt(*box, 10, 10)), kGreen);
}

TEST(ImageBoxAnimation, UnclampedDelaysStayAsStoredAndSingleFramesNeverArm) {
  core_test::TestHost host;
  Objects objects;
  ImageBoxArgs args;
  args.picture = animatedGif({{0, 0}, {1, 3}});
  args.animate = 1;
  args.clampDelays = 0;
  ImageBox* box = makeBox(host, objects, args);
  EXPECT_EQ(box->frameDelays, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(box->frameDelayMs(1), 0);

  ImageBoxArgs single;
  single.picture = animatedGif({{1, 50}});
  single.animate = 1;
  ImageBox* still = makeBox(host, objects, single);
  EXPECT_EQ(still->frameCount, 1);
  EXPECT_EQ(still->frameTimerRunning, 0);
  EXPECT_EQ(shown(pixelAt(*still, 10, 10)), kGreen);
}

TEST(ImageBoxPaint, DrawModesPlaceThePicture) {
  core_test::TestHost host;
  Objects objects;
  // A 4 x 4 picture: one GIF frame scaled up by the stretched mode.
  ImageBoxArgs args;
  args.picture = animatedGif({{0, 0}});
  struct Case {
    int mode;
    int x, y;
    bool red;
  } cases[] = {
      {0, 0, 0, true},   {0, 5, 5, false},   {0, 1, 1, false},                     // natural size at the top-left corner
      {1, 20, 15, true}, {1, 12, 9, true},                     // stretched over the whole control
      {2, 19, 14, true}, {2, 0, 0, false}, {2, 39, 29, false}, // natural size, centred
  };
  for (const Case& c : cases) {
    args.drawMode = c.mode;
    args.backColor = 0;
    ImageBox* box = makeBox(host, objects, args, 40, 30);
    EXPECT_EQ(shown(pixelAt(*box, c.x, c.y)) == kRed, c.red) << "mode " << c.mode << " at " << c.x << "," << c.y;
  }
  // The background colour fills what the picture leaves.
  args.drawMode = 0;
  args.backColor = 0xFF0000FF;
  ImageBox* backed = makeBox(host, objects, args, 40, 30);
  EXPECT_EQ(pixelAt(*backed, 30, 20), kBlue);
}

TEST(EncodeImage, PicturesComeBackInTheirOwnFormat) {
  core_test::TestHost host;
  Objects objects;
  ImageBoxArgs args;
  args.picture = animatedGif({{2, 0}});
  ImageBox* box = makeBox(host, objects, args);
  const Bytes again = box->picture(std::nullopt);
  ASSERT_GE(again.size(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), 3), "GIF");
  EXPECT_TRUE(encodeImage(nullptr, nullptr).empty());
}

// A solid 4 x 4 32-bit bitmap of one opaque colour (0xAARRGGBB as GDI stores it).
HBITMAP solidBitmap(uint32_t colour) { return testing_support::dibSection(4, 4, {colour}); }

TEST(ImageBoxFromHandle, ShowsACopyOfTheHandlesPictureAndTakesANewOne) {
  core_test::TestHost host;
  Objects objects;
  HBITMAP red = solidBitmap(kRed);
  HBITMAP blue = solidBitmap(kBlue);
  ASSERT_NE(red, nullptr);
  ImageBox* box = objects.keep(newImageBox());
  ImageBoxHandleArgs args;
  args.handle = reinterpret_cast<intptr_t>(red);
  ASSERT_NE(box->createFromHandle(host.parentArg(), 0, 0, 8, 8, args), 0);
  ASSERT_NE(box->pictureHandle, nullptr);
  EXPECT_EQ(box->animateFlag, 0);
  EXPECT_EQ(box->drawModeValue, 1);
  EXPECT_EQ(pixelAt(*box, 4, 4), kRed) << "stretched over the control";
  // The control keeps its own copy: the caller's bitmap can go.
  DeleteObject(red);
  box->redraw();
  EXPECT_EQ(pixelAt(*box, 4, 4), kRed);

  // Through the class's table, as the host window sets its caption icon.
  const auto& table = *reinterpret_cast<const ImageBoxMethods*>(box->header.methods);
  table.setPictureFromHandle(box->ref, reinterpret_cast<intptr_t>(blue));
  EXPECT_EQ(pixelAt(*box, 4, 4), kBlue);
  DeleteObject(blue);

  // A handle that is no picture leaves the control without one.
  box->setPictureFromHandle(0x777);
  EXPECT_EQ(box->pictureHandle, nullptr);
  EXPECT_TRUE(box->picture(std::nullopt).empty());
}

// The engine decodes PNG bytes into a bitmap in memory, as it makes one from
// a handle; only the PNG comes back as encoded bytes. Each round gives the
// first control's picture up before the second takes one, so that GDI+ may
// hand the PNG picture's address on to the handle's.
TEST(EncodeImage, PngPicturesComeBackAsPngAndHandlePicturesAsNothing) {
  core_test::TestHost host;
  Objects objects;
  gp::UniqueBitmap red = gp::makeArgbBitmap(3, 2);
  ASSERT_NE(red, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) Gdiplus::DllExports::GdipBitmapSetPixel(red.get(), x, y, kRed);
  ImageBoxArgs args;
  args.picture = encodeImage(red.get(), "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}");
  ASSERT_FALSE(args.picture.empty());
  HBITMAP blue = solidBitmap(kBlue);
  ImageBoxHandleArgs handleArgs;
  handleArgs.handle = reinterpret_cast<intptr_t>(blue);
  for (int round = 0; round < 8; ++round) {
    ImageBox* png = makeBox(host, objects, args);
    const Bytes again = png->picture(std::nullopt);
    ASSERT_GE(again.size(), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()) + 1, 3), "PNG") << "round " << round;
    EXPECT_EQ(pixelAt(*png, 1, 1), kRed);
    png->picture(Bytes());  // no picture any more

    ImageBox* fromHandle = objects.keep(newImageBox());
    ASSERT_NE(fromHandle->createFromHandle(host.parentArg(), 0, 0, 8, 8, handleArgs), 0);
    ASSERT_NE(fromHandle->pictureHandle, nullptr);
    EXPECT_TRUE(fromHandle->picture(std::nullopt).empty()) << "round " << round;
    fromHandle->setPictureFromHandle(0);
  }
  DeleteObject(blue);
}

}  // namespace
