// PictureList: every picture scaled to the list's size, the four ways of
// adding one, indexes, and lists that share their pictures.
#include <gtest/gtest.h>

#include "engine/controls/PictureList.h"
#include "engine/services/Drawing.h"
#include "engine/services/Images.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

// Owns the one reference that make() hands out and gives it back through the method table. A test
// that releases its list early must set the pointer to null, or the destructor would release it a
// second time.
struct ListHolder {
  PictureList* list = PictureList::make();
  ~ListHolder() {
    if (list) list->header.methods->release(list);
  }
};

// Paints the whole canvas in one colour, so that after scaling any pixel away from the edges still
// has exactly that colour.
gp::UniqueBitmap solid(int w, int h, ArgbColor colour) {
  gp::UniqueBitmap bitmap = gp::makeArgbBitmap(w, h);
  clearGraphics(gp::graphicsOf(bitmap.get()).get(), colour);
  return bitmap;
}

// The result starts at 0, so a read that fails compares as transparent black and matches none of
// the opaque colours used here.
ArgbColor pixel(GpImage* image, int x, int y) {
  Gdiplus::ARGB argb = 0;
  Gdiplus::DllExports::GdipBitmapGetPixel(static_cast<GpBitmap*>(image), x, y, &argb);
  return argb;
}

TEST(PictureList, PicturesAreScaledToTheListSize) {
  ListHolder holder;
  PictureList& list = *holder.list;
  EXPECT_EQ(list.create(0, 16), 0) << "no canvas, no list";
  // Without a successful create() an add returns 0. Real indexes start at 1, so 0 is free to mean
  // failure.
  EXPECT_EQ(list.addPicture(solid(4, 4, 0xFFFF0000).get()), 0);
  ASSERT_EQ(list.create(16, 12), list.ref);
  EXPECT_EQ(list.width(), 16);
  EXPECT_EQ(list.height(), 12);
  // One source is larger than 16 x 12 and one smaller, so both shrinking and enlarging are
  // covered.
  EXPECT_EQ(list.addPicture(solid(40, 20, 0xFFFF0000).get()), 1);
  EXPECT_EQ(list.addPicture(solid(3, 3, 0xFF0000FF).get()), 2);
  // The four refused adds use up no index, which is why the count below is still 2.
  EXPECT_EQ(list.addPicture(nullptr), 0);
  EXPECT_EQ(list.addPictureFromBytes("not a picture", 13), 0);
  EXPECT_EQ(list.addPictureFromHandle(0), 0);
  EXPECT_EQ(list.addPictureFromHandleAlt(0), 0);
  EXPECT_EQ(list.count(), 2);
  for (const int index : {1, 2}) {
    GpImage* p = list.pictureAt(index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(imageWidth(p), 16);
    EXPECT_EQ(imageHeight(p), 12);
  }
  // (8, 6) is the centre of a 16 x 12 picture, clear of edges that scaling may blend.
  EXPECT_EQ(pixel(list.pictureAt(1), 8, 6), 0xFFFF0000u);
  EXPECT_EQ(pixel(list.pictureAt(2), 8, 6), 0xFF0000FFu) << "the canvas is cleared between pictures";
  // 3 is one past the count: the valid indexes run from 1 to count() inclusive.
  const int invalid[] = {0, -1, 3};
  for (const int i : invalid) {
    EXPECT_EQ(list.pictureAt(i), nullptr) << i;
    EXPECT_EQ(list.isValidIndex(i), 0) << i;
  }
  // Through the table, as other classes reach it.
  EXPECT_EQ(pictureListMethods().width(list.ref), 16);
  EXPECT_EQ(pictureListMethods().width(list.ref + 1), 0) << "not a list";
  list.clear();
  EXPECT_EQ(list.count(), 0);
}

TEST(PictureList, AnAttachedListSharesThePicturesBeyondTheOwnersLife) {
  ListHolder owner;
  ListHolder borrower;
  ASSERT_NE(owner.list->create(8, 8), 0);
  owner.list->addPicture(solid(8, 8, 0xFF00FF00).get());
  EXPECT_EQ(borrower.list->attach(owner.list->ref), 1);
  EXPECT_EQ(borrower.list->count(), 1);
  EXPECT_EQ(borrower.list->height(), 8);
  // The reference is copied first, because the list must not be read once it has been released.
  const ControlRef gone = owner.list->ref;
  owner.list->header.methods->release(owner.list);
  owner.list = nullptr;
  EXPECT_EQ(PictureList::fromRef(gone), nullptr);
  ASSERT_NE(borrower.list->pictureAt(1), nullptr);
  EXPECT_EQ(pixel(borrower.list->pictureAt(1), 4, 4), 0xFF00FF00u) << "still alive in the borrower";
  // Attaching to a dead reference reports 0, and the pictures borrowed earlier can still be
  // dropped by detach() afterwards.
  EXPECT_EQ(borrower.list->attach(gone), 0);
  borrower.list->detach();
  EXPECT_EQ(borrower.list->count(), 0);
}

}  // namespace
