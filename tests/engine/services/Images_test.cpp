/*
 * Draws small solid-colour bitmaps onto canvases and reads single pixels or the box of inked
 * pixels back, so results are compared as numbers and not against stored pictures. The nine-cell
 * geometry is first checked on its own, then through drawNineGrid and drawImagePart. The other
 * tests cover opacity, placement, edge fading, colour averaging and decoding. Pictures built here
 * sit in owning handles, while an image from loadImageFromBytes is a raw pointer that must go back
 * through disposeImage.
 */
#include "engine/services/Images.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/services/PaintSupport.h"

using namespace engine;
using paint_support::Box;
using paint_support::Canvas;

namespace {

// googletest keeps each environment registered with it, sets them up in order of registration and
// tears them down in reverse.
const auto* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new paint_support::GdiplusEnvironment);

using namespace Gdiplus::DllExports;

// argb is 0xAARRGGBB, so 0xFFFF0000 is opaque red.
gp::UniqueBitmap solidBitmap(int width, int height, uint32_t argb) {
  gp::UniqueBitmap bitmap = gp::makeArgbBitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) GdipBitmapSetPixel(bitmap.get(), x, y, argb);
  return bitmap;
}

// The cast is unchecked: image has to be a bitmap, not a metafile. argb starts at zero so that a
// failed call does not return an uninitialised value.
uint32_t pixelOf(GpImage* image, int x, int y) {
  Gdiplus::ARGB argb = 0;
  GdipBitmapGetPixel(static_cast<GpBitmap*>(image), x, y, &argb);
  return argb;
}

// A failure is reported at these lines whichever case caused it, so what has to name the case.
void expectRect(const RectF& actual, const RectF& expected, const char* what) {
  EXPECT_FLOAT_EQ(actual.X, expected.X) << what;
  EXPECT_FLOAT_EQ(actual.Y, expected.Y) << what;
  EXPECT_FLOAT_EQ(actual.Width, expected.Width) << what;
  EXPECT_FLOAT_EQ(actual.Height, expected.Height) << what;
}

}  // namespace

TEST(NineGridCells, CellsOfTheSpecifiedCases) {
  struct Case {
    float iw, ih;
    // grid is the centre cell inside the picture, as position and size; the margins follow from
    // it. For the 30 × 30 picture the right margin is 30 − 10 − 10 = 10, so the centre of a
    // 100-wide destination is 100 − 10 − 10 = 80 wide. With an all-zero grid the right margin is
    // the full 30, which puts cell 9 at 100 − 30 = 70.
    RectF dest, grid;
    int cell;  // 1 to 9, row by row
    // In the fractional cases the margins are 6 and 6.5 at the left and top, 15 − 6 − 3 = 6 and 26
    // − 6.5 − 14.5 = 5 at the right and bottom. The centre starts at 3.7 + 6 = 9.7, cut to 9, and
    // is 40.9 − 6 − 6 = 28.9 wide, cut to 28. Cell 9 starts at 3.7 + 40.9 − 6 = 38.6, cut to 38.
    RectF expectedDest, expectedSource;
  } cases[] = {
      // A 30 × 30 picture with a 10-pixel frame stretched to 100 × 50.
      {30, 30, {0, 0, 100, 50}, {10, 10, 10, 10}, 1, {0, 0, 10, 10}, {0, 0, 10, 10}},
      {30, 30, {0, 0, 100, 50}, {10, 10, 10, 10}, 2, {10, 0, 80, 10}, {10, 0, 10, 10}},
      {30, 30, {0, 0, 100, 50}, {10, 10, 10, 10}, 5, {10, 10, 80, 30}, {10, 10, 10, 10}},
      {30, 30, {0, 0, 100, 50}, {10, 10, 10, 10}, 6, {90, 10, 10, 30}, {20, 10, 10, 10}},
      {30, 30, {0, 0, 100, 50}, {10, 10, 10, 10}, 9, {90, 40, 10, 10}, {20, 20, 10, 10}},
      // No grid: the whole picture is the bottom-right corner.
      {30, 30, {0, 0, 100, 50}, {0, 0, 0, 0}, 9, {70, 20, 30, 30}, {0, 0, 30, 30}},
      // Offsets and fractions truncate; the centre's source keeps its fractions.
      {15, 26, {3.7f, 2.5f, 40.9f, 30.2f}, {6, 6.5f, 3, 14.5f}, 5, {9, 9, 28, 18}, {6, 6.5f, 3, 14.5f}},
      {15, 26, {3.7f, 2.5f, 40.9f, 30.2f}, {6, 6.5f, 3, 14.5f}, 9, {38, 27, 6, 5}, {9, 21, 6, 5}},
  };
  for (const Case& c : cases) {
    const auto cells = nineGridCells(c.iw, c.ih, c.dest, c.grid);
    const std::string what = "cell " + std::to_string(c.cell) + " of a " + std::to_string(int(c.iw)) + "x" +
                             std::to_string(int(c.ih)) + " picture";
    // Cells count from 1 in the table and from 0 in the array. The temporary string behind c_str()
    // lives until the call has returned.
    expectRect(cells[c.cell - 1].dest, c.expectedDest, (what + " dest").c_str());
    expectRect(cells[c.cell - 1].source, c.expectedSource, (what + " source").c_str());
  }
}

TEST(NineGridCells, WithoutAGridEveryCellButTheBottomRightIsEmpty) {
  const auto cells = nineGridCells(30, 30, {0, 0, 100, 50}, {});
  for (int i = 0; i < 8; ++i) {
    // A zero area on either side is enough, because such a cell has nothing to draw or nowhere to
    // draw it.
    EXPECT_TRUE(cells[i].dest.Width * cells[i].dest.Height == 0 || cells[i].source.Width * cells[i].source.Height == 0)
        << "cell " << i + 1;
  }
}

TEST(DrawImage, OtherAlphaThanOpaqueScalesOpacityAndLeavesTheSharedAttributesClean) {
  gp::UniqueBitmap red = solidBitmap(10, 10, 0xFFFF0000);
  // The test owns these attributes and lends them to drawImage, so it also disposes of them once
  // the last draw is done.
  GpImageAttributes* shared = nullptr;
  ASSERT_EQ(GdipCreateImageAttributes(&shared), Gdiplus::Ok);

  Canvas opaque(10, 10);
  drawImage(opaque.graphics(), red.get(), {0, 0, 10, 10}, 255, shared);
  EXPECT_EQ(opaque.at(5, 5).argb, 0xFFFF0000u);

  Canvas half(10, 10);
  drawImage(half.graphics(), red.get(), {0, 0, 10, 10}, 128, shared);
  // Reading the opacity straight from the canvas relies on its starting transparent. The tolerance
  // of 2 leaves room for rounding in the blend.
  EXPECT_NEAR(half.at(5, 5).a(), 128, 2);
  EXPECT_EQ(half.at(5, 5).r(), 255u);
  EXPECT_EQ(half.at(5, 5).g(), 0u);

  // The same attributes afterwards draw at full opacity again.
  Canvas after(10, 10);
  // Calls GDI+ directly, because drawImage could set the opacity afresh and hide a leftover. An
  // alpha scale still stored in shared would show here as roughly 128.
  GdipDrawImageRectRect(after.graphics(), red.get(), 0, 0, 10, 10, 0, 0, 10, 10, Gdiplus::UnitPixel, shared, nullptr,
                        nullptr);
  EXPECT_EQ(after.at(5, 5).argb, 0xFFFF0000u);
  GdipDisposeImageAttributes(shared);

  Canvas ownAttributes(10, 10);
  // Without attributes from the caller the opacity must be applied all the same.
  drawImage(ownAttributes.graphics(), red.get(), {0, 0, 10, 10}, 64);
  EXPECT_NEAR(ownAttributes.at(5, 5).a(), 64, 2);
}

TEST(DrawImageAt, NaturalSizeAtTheCornerOrCentredWithTruncatedOffsets) {
  gp::UniqueBitmap blue = solidBitmap(10, 10, 0xFF0000FF);
  struct Case {
    RectF dest;
    bool centred;
    // A centred picture starts at the corner plus half the spare space: 2 + (15 − 10) ÷ 2 = 4.5 is
    // drawn at 4, and 1 + (16 − 10) ÷ 2 = 4 stays as it is.
    int left, top;
  } cases[] = {
      {{3, 4, 50, 50}, false, 3, 4},
      {{0, 0, 25, 24}, true, 7, 7},   // 7.5 and 7
      {{2, 1, 15, 16}, true, 4, 4},   // 4.5 and 4
  };
  for (const Case& c : cases) {
    Canvas canvas(40, 40);
    drawImageAt(canvas.graphics(), blue.get(), c.dest, 255, c.centred);
    const Box ink = canvas.inkBox();
    EXPECT_EQ(ink.left, c.left);
    EXPECT_EQ(ink.top, c.top);
    // The ink box includes its last column and row, so ten pixels end at left + 9.
    EXPECT_EQ(ink.right, c.left + 9);
    EXPECT_EQ(ink.bottom, c.top + 9);
  }
}

TEST(FadeEdges, AllFourEdgesFadeTenPixelBandsOfA100By40Picture) {
  gp::UniqueBitmap image = solidBitmap(100, 40, 0xFF112233);
  fadeEdges(image.get(), true, true, true, true);

  struct Case {
    int x, y;
    // The left and top ramps rise from 0 as offset ÷ 10, while the right and bottom ones fall as 1
    // − offset ÷ 10, so their outermost line keeps 25 and does not reach 0. Where two bands cross,
    // the second scales what the first left: 127 × 5 ÷ 10 = 63.5, cut to 63.
    unsigned alpha;
  } cases[] = {
      {0, 20, 0},                 // outer column of the left band
      {5, 20, 127},               // 5 × 255 ÷ 10
      {9, 20, 229},               // last column of the left band
      {10, 20, 255},              // outside every band
      {89, 20, 255},
      {90, 20, 255},              // first column of the right band: 255 × (1 − 0)
      {95, 20, 127},
      {99, 20, 25},               // 255 × (1 − 9 ÷ 10)
      {50, 0, 0},                 // top band, row 0
      {50, 9, 229},
      {50, 30, 255},              // first row of the bottom band
      {50, 39, 25},
      {5, 5, 63},                 // faded by the left band to 127, then by the top band
  };
  for (const Case& c : cases) {
    const uint32_t argb = pixelOf(image.get(), c.x, c.y);
    EXPECT_EQ(argb >> 24, c.alpha) << "at " << c.x << "," << c.y;
    // Fading may touch the alpha byte alone; colour bytes multiplied by the alpha would fail here.
    EXPECT_EQ(argb & 0xFFFFFF, 0x112233u) << "colour at " << c.x << "," << c.y;
  }
}

TEST(AverageColor, MeanOfEachChannelAsRgbColor) {
  HDC screen = GetDC(nullptr);
  gp::UniqueBitmap plain = solidBitmap(7, 5, 0xFF204080);
  // The result has red in the lowest byte, the reverse of the bitmap's order: red 20, green 40 and
  // blue 80 come back as 0x00804020.
  EXPECT_EQ(averageColor(screen, plain.get()), 0x00804020u);

  // Half black, half white: each channel 255 ÷ 2, truncated.
  gp::UniqueBitmap halves = solidBitmap(8, 4, 0xFF000000);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) GdipBitmapSetPixel(halves.get(), x, y, 0xFFFFFFFF);
  EXPECT_EQ(averageColor(screen, halves.get()), 0x007F7F7Fu);
  ReleaseDC(nullptr, screen);

  // Null input gives 0, the same value as an all-black picture, so the result alone cannot tell
  // the two apart.
  EXPECT_EQ(averageColor(nullptr, nullptr), 0u);
}

TEST(DrawNineGrid, CornersKeepTheirPixelsAndTheCentreStretches) {
  // 30 × 30: four 10 × 10 corners of their own colours around grey.
  gp::UniqueBitmap image = solidBitmap(30, 30, 0xFF808080);
  const uint32_t corners[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const int origins[4][2] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) GdipBitmapSetPixel(image.get(), origins[k][0] + x, origins[k][1] + y, corners[k]);

  Canvas canvas(100, 50);
  drawNineGrid(canvas.graphics(), image.get(), {0, 0, 100, 50}, {10, 10, 10, 10});
  // Where the source corners land: the right ones at 100 − 10 = 90, the lower ones at 50 − 10 =
  // 40, still 10 × 10 in size.
  const int placed[4][2] = {{0, 0}, {90, 0}, {0, 40}, {90, 40}};
  for (int k = 0; k < 4; ++k) {
    // Inner pixels of each corner; its outermost ring may blend with the edge cells.
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 9; ++x)
        ASSERT_EQ(canvas.at(placed[k][0] + x, placed[k][1] + y).argb, corners[k]) << "corner " << k;
  }
  // One point in the centre cell and one in the top edge cell; both stretch grey source pixels.
  EXPECT_EQ(canvas.at(50, 25).argb, 0xFF808080u);
  EXPECT_EQ(canvas.at(50, 5).argb, 0xFF808080u);

  Canvas faint(100, 50);
  drawNineGrid(faint.graphics(), image.get(), {0, 0, 100, 50}, {10, 10, 10, 10}, 128);
  // Also shows that cells do not overlap: two layers at 128 would add up to an alpha of about 192.
  EXPECT_NEAR(faint.at(5, 5).a(), 128, 2);
  EXPECT_NEAR(faint.at(50, 25).a(), 128, 2);
}

TEST(DrawImagePart, FillTypesPlaceTheSourceArea) {
  // Left half red, right half blue; the source is the blue half.
  gp::UniqueBitmap image = solidBitmap(20, 10, 0xFFFF0000);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) GdipBitmapSetPixel(image.get(), x, y, 0xFF0000FF);
  const RectF blueHalf{10, 0, 10, 10};

  struct Case {
    FillType fill;
    RectF dest;
    // Inclusive edges again. Centre starts at 5 + (40 − 10) ÷ 2 = 20 and 5 + (30 − 10) ÷ 2 = 15;
    // the bottom-right corner starts at 5 + 40 − 10 = 35 and 5 + 30 − 10 = 25.
    Box expected;
  } cases[] = {
      {FillType::TopLeft, {5, 5, 40, 30}, {5, 5, 14, 14}},
      {FillType::Stretch, {5, 5, 40, 30}, {5, 5, 44, 34}},
      {FillType::Centre, {5, 5, 40, 30}, {20, 15, 29, 24}},
      // No grid: natural size in the bottom-right corner.
      {FillType::NineGrid, {5, 5, 40, 30}, {35, 25, 44, 34}},
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 50);
    drawImagePart(canvas.graphics(), image.get(), blueHalf, c.dest, c.fill, {});
    const Box ink = canvas.inkBox();
    const int fill = static_cast<int>(c.fill);
    EXPECT_EQ(ink.left, c.expected.left) << "fill " << fill;
    EXPECT_EQ(ink.top, c.expected.top) << "fill " << fill;
    EXPECT_EQ(ink.right, c.expected.right) << "fill " << fill;
    EXPECT_EQ(ink.bottom, c.expected.bottom) << "fill " << fill;
    EXPECT_EQ(canvas.at((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2).argb, 0xFF0000FFu) << "fill " << fill;
  }

  // Fading works on the crop: the picture itself stays opaque.
  Canvas canvas(60, 50);
  // Without a source area the whole 20 × 10 picture is drawn, so column 0 comes from the red half
  // and column 15 from the blue one.
  drawImagePart(canvas.graphics(), image.get(), std::nullopt, {0, 0, 20, 10}, FillType::TopLeft, {}, 255, kFadeLeft,
                0.5f);
  EXPECT_EQ(canvas.at(0, 5).a(), 0u);
  EXPECT_EQ(canvas.at(15, 5).argb, 0xFF0000FFu);
  EXPECT_EQ(pixelOf(image.get(), 0, 5), 0xFFFF0000u);
}

TEST(LoadImageFromBytes, DecodesPngAndRejectsGarbage) {
  gp::UniqueBitmap source = solidBitmap(12, 7, 0xFF336699);
  // One half-transparent pixel in the last corner reveals a lost alpha channel as well as flipped
  // or shifted rows.
  GdipBitmapSetPixel(source.get(), 11, 6, 0x80FF0000);
  const std::vector<uint8_t> png = paint_support::gdiplusPng(source.get());
  ASSERT_FALSE(png.empty());

  GpImage* image = loadImageFromBytes(png.data(), png.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(imageWidth(image), 12);
  EXPECT_EQ(imageHeight(image), 7);
  EXPECT_EQ(pixelOf(image, 0, 0), 0xFF336699u);
  EXPECT_EQ(pixelOf(image, 11, 6), 0x80FF0000u);
  disposeImage(&image);
  EXPECT_EQ(image, nullptr);
  disposeImage(&image);  // a cleared holder stays cleared

  const uint8_t garbage[] = "not a picture at all, just some bytes";
  EXPECT_EQ(loadImageFromBytes(garbage, sizeof garbage), nullptr);
  EXPECT_EQ(loadImageFromBytes(Bytes()), nullptr);

  GpImage* fromBytes = loadImageFromBytes(Bytes(png.data(), png.size()));
  EXPECT_EQ(imageWidth(fromBytes), 12);
  disposeImage(&fromBytes);
}
