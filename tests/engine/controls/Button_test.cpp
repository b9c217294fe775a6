// The Button family and the colour buttons: toggles before the click event,
// radio groups, picture and caption layout, skin boxes, image and strip
// cells, the thunder light, and the colour buttons' own states.
#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/ControlClass.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/core/Messages.h"
#include "engine/services/Drawing.h"
#include "engine/services/GdiplusHandles.h"
#include "engine/services/Images.h"
#include "engine/services/Fonts.h"
#include "tests/engine/controls/ControlsTestSupport.h"

namespace {

using namespace engine;
using controls_test::Objects;
using controls_test::pixelAt;

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ControlsEnvironment);

constexpr char kPngFormat[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";

// PNG bytes of a picture filled by columns of the given colours.
Bytes stripPng(int width, int height, std::vector<ArgbColor> columns) {
  gp::UniqueBitmap bitmap = gp::makeArgbBitmap(width, height);
  gp::UniqueGraphics g = gp::graphicsOf(bitmap.get());
  // Whole-number division: 200 pixels over 4 colours gives bands of 50, and a remainder would stay
  // unpainted at the right edge. The list must not be empty, or this divides by zero.
  const int band = width / static_cast<int>(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    fillRect(g.get(), rectFromInts(static_cast<int>(i) * band, 0, band, height), columns[i]);
  }
  // Lets go of the graphics object before encoding, so that drawing on the bitmap is finished when
  // its pixels are read.
  g.reset();
  return encodeImage(bitmap.get(), kPngFormat);
}

// What the click routine saw, one entry per click. It is global because the routine is a plain
// function, and the test clears it before it starts counting.
std::vector<intptr_t> g_seenChecked;
intptr_t recordChecked(intptr_t* user, intptr_t, intptr_t, intptr_t, intptr_t) {
  // *user is the box's own address, given to onEvent as the user value, so the routine can look at
  // the control that was clicked.
  auto* box = reinterpret_cast<CheckButton*>(*user);
  g_seenChecked.push_back(box->checkedFlag);
  return 1;  // "handled": the toggle has run before and stays
}

// The box starts at 0. The first click turns it to 1 and the routine sees 1; the second turns it
// back and the routine sees 0. If the toggle ran after the routine, the list would be {0, 1}
// instead.
TEST(CheckButton, ClickInvertsBeforeTheClickRoutineRuns) {
  core_test::TestHost host;
  Objects objects;
  CheckButton* box = objects.keep(newCheckButton());
  ButtonArgs args;
  args.text = "agree";
  ASSERT_NE(box->create(host.parentArg(), 0, 0, 100, 20, args), 0);
  EXPECT_EQ(box->typeNumber, 5);
  box->onEvent<XM_CLICK>(reinterpret_cast<const void*>(&recordChecked), reinterpret_cast<intptr_t>(box));
  g_seenChecked.clear();
  dispatchToControl(box->ref, XM_CLICK, 0, 0);
  dispatchToControl(box->ref, XM_CLICK, 0, 0);
  EXPECT_EQ(g_seenChecked, (std::vector<intptr_t>{1, 0}));
  EXPECT_EQ(box->checked(std::nullopt), 0);
}

TEST(CheckButton, TheBoxIsTheThemesCheckedPictureWhenChecked) {
  core_test::TestHost host;
  Objects objects;
  CheckButton* box = objects.keep(newCheckButton());
  ButtonArgs args;
  args.text = "box";
  ASSERT_NE(box->create(host.parentArg(), 0, 0, 100, 21, args), 0);
  // The 17 x 17 box sits at x 2, centred vertically (y 2); its middle is
  // white unchecked and the theme's blue when checked.
  const uint32_t unchecked = pixelAt(*box, 2 + 8, 2 + 8);
  box->checked(1);
  // Sampled at y 5, three rows into the box, not at the middle as above. The checks below are
  // bounds on single channels rather than an exact colour: alpha in the top byte, red in the
  // third, blue in the lowest.
  const uint32_t checked = pixelAt(*box, 2 + 8, 2 + 3);
  EXPECT_EQ(unchecked, 0xFFFFFFFFu);
  EXPECT_GE(checked >> 24, 250u);
  EXPECT_GT(checked & 0xFF, 200u) << "blue";
  EXPECT_LT((checked >> 16) & 0xFF, 60u) << "little red";
  // The focus frame follows the caption: 3 pixels after the box, grown by 2.
  RectF frame;
  box->methods().focusRect(box->ref, &frame);
  // Comes to 20: box left 2, box width 17 and gap 3 put the caption at 22, and growing the frame
  // by 2 moves its left edge back.
  EXPECT_EQ(frame.X, 2 + 17 + 3 - 2);
}

struct RadioFixture : ::testing::Test {
  core_test::TestHost host;
  Objects objects;
  // Without a group argument the button keeps the group it got from create, which is its parent's
  // reference, so buttons made this way on the same host exclude each other.
  RadioButton* make(int y, std::optional<intptr_t> group = std::nullopt) {
    RadioButton* r = objects.keep(newRadioButton());
    ButtonArgs args;
    args.text = "option";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a pointer.
    EXPECT_NE(r->create(host.parentArg(), 0, y, 100, 20, args), 0);
    if (group) r->group(*group);
    return r;
  }
};

// The button of the other group is clicked first, so that the later clicks on a and c would clear
// it if groups were ignored.
TEST_F(RadioFixture, ButtonsOfOneGroupExcludeEachOther) {
  RadioButton* a = make(0);
  RadioButton* b = make(20);
  RadioButton* c = make(40);
  RadioButton* other = make(60, 77);  // same parent, another group
  dispatchToControl(other->ref, XM_CLICK, 0, 0);
  dispatchToControl(a->ref, XM_CLICK, 0, 0);
  // Comparing the four flags as one vector shows the whole state in a failure message.
  EXPECT_EQ(std::vector<int>({a->checkedFlag, b->checkedFlag, c->checkedFlag, other->checkedFlag}),
            std::vector<int>({1, 0, 0, 1}));
  // Clicking c has to clear a, which was set by the click before, while the button in group 77
  // stays at 1.
  dispatchToControl(c->ref, XM_CLICK, 0, 0);
  EXPECT_EQ(std::vector<int>({a->checkedFlag, b->checkedFlag, c->checkedFlag, other->checkedFlag}),
            std::vector<int>({0, 0, 1, 1}));
  // The property alone is not exclusive.
  b->checked(1);
  // c keeps its 1 from the last click even though b is now checked too: the exclusion is part of
  // handling a click, not of setting the flag.
  EXPECT_EQ(c->checkedFlag, 1);
  EXPECT_EQ(b->checkedFlag, 1);
}

TEST_F(RadioFixture, GroupsAreKeptPerParent) {
  // A local holder, so it is destroyed at the end of the test body, before the fixture's own
  // objects and host.
  Objects pages;
  Page* page = pages.keep(newPage());
  ASSERT_NE(page->create(host.parentArg(), 0, 100, 100, 50), 0);
  RadioButton* onWindow = make(0);
  RadioButton* onPage = objects.keep(newRadioButton());
  ASSERT_NE(onPage->create(page->ref, 0, 0, 100, 20, ButtonArgs{}), 0);
  // With no group given, the group value is the parent's reference. Two buttons on different
  // parents therefore start in different groups, which is why both can stay checked below.
  EXPECT_EQ(onPage->groupValue, page->ref);
  dispatchToControl(onWindow->ref, XM_CLICK, 0, 0);
  dispatchToControl(onPage->ref, XM_CLICK, 0, 0);
  EXPECT_EQ(onWindow->checkedFlag, 1);
  EXPECT_EQ(onPage->checkedFlag, 1);
}

TEST(ButtonLayout, PairsAreCentredAndCaptionsFollowPictures) {
  core_test::TestHost host;
  Objects objects;
  Button* button = objects.keep(newButton());
  ASSERT_NE(button->create(host.parentArg(), 0, 0, 160, 40, ButtonArgs{}), 0);
  // The picture is 12 wide and 10 high; the numbers 12 and 10 in the checks below are these.
  const Bytes png = stripPng(12, 10, {0xFFFF0000});
  GpImage* picture = loadImageFromBytes(png);
  ASSERT_NE(picture, nullptr);
  const RectF r{0, 0, 160, 40};
  // The empty caption is there because its measured width is not zero, so the pair is laid out the
  // same way as with real text.
  const std::vector<const wchar_t*> captions = {L"Caption", L""};
  for (const wchar_t* caption : captions) {
    const PictureCaptionLayout l0 = layoutPictureAndCaption(button->graphics, picture, r, caption, button->fontHandle,
                                                            button->stringFormatHandle, 0, 0, 0, 4);
    ASSERT_GT(l0.textWidth, 2) << "an empty caption still measures one character";
    // Layout 0 puts the caption to the right of the picture: picture left, plus its width of 12,
    // plus the gap of 4 passed as the last argument.
    EXPECT_EQ(l0.text.X, l0.picture.X + 12 + 4);
    // Centred pair: the space left of the picture and right of the caption differ by at most a pixel.
    const float leftSpace = l0.picture.X - r.X;
    const float rightSpace = r.Width - (l0.picture.X + 12 + 4 + l0.textWidth);
    EXPECT_LE(std::abs(leftSpace - rightSpace), 1.0f) << leftSpace << " vs " << rightSpace;
    // The picture is centred in height: (40 - 10) / 2 = 15.
    EXPECT_EQ(l0.picture.Y, 15);

    const PictureCaptionLayout l2 = layoutPictureAndCaption(button->graphics, picture, r, caption, button->fontHandle,
                                                            button->stringFormatHandle, 2, 0, 0, 3);
    // Layout 2 stacks them: the caption starts below the picture's 10 rows and the gap of 3.
    EXPECT_EQ(l2.text.Y, l2.picture.Y + 10 + 3);
    // The picture is centred by its own width, (160 - 12) / 2 = 74, whatever the caption measures.
    EXPECT_EQ(l2.picture.X, 74);
  }
  // Without a picture, layout 0 centres the caption and lifts it by one pixel.
  const PictureCaptionLayout bare = layoutPictureAndCaption(button->graphics, nullptr, r, L"Ok", button->fontHandle,
                                                            button->stringFormatHandle, 0, 0, 0, 0);
  // Positions are cut to whole pixels. A caption 21 wide would give 139 / 2 = 69.5, so X would be
  // 69; one 16 high would give 12, less the lift of one, so Y would be 11.
  EXPECT_EQ(bare.text.X, std::trunc((160 - bare.textWidth) / 2));
  EXPECT_EQ(bare.text.Y, std::trunc((40 - bare.textHeight) / 2) - 1);
  disposeImage(&picture);
}

TEST(ImageButton, StatePicturesFallBackToNormalAndDisabledShowsOnlyWhenDisabled) {
  core_test::TestHost host;
  Objects objects;
  ImageButton* button = objects.keep(newImageButton());
  ASSERT_NE(button->create(host.parentArg(), 0, 0, 20, 20, ButtonArgs{}), 0);
  EXPECT_EQ(button->typeNumber, 7);
  const Bytes red = stripPng(4, 4, {0xFFFF0000});
  const Bytes green = stripPng(4, 4, {0xFF00FF00});
  const Bytes grey = stripPng(4, 4, {0xFF808080});
  // Red is the normal picture, green the pressed one and grey the disabled one. Two are left out
  // as null, so that the hover check below has to fall back to red.
  button->setImages(&red, nullptr, &green, nullptr, &grey, std::nullopt, std::nullopt);
  EXPECT_EQ(pixelAt(*button, 10, 10), 0xFFFF0000u);
  dispatchToControl(button->ref, XM_MOUSEENTER, 0, 0);
  EXPECT_EQ(pixelAt(*button, 10, 10), 0xFFFF0000u) << "no hover picture: the normal one";
  dispatchToControl(button->ref, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(pixelAt(*button, 10, 10), 0xFF00FF00u);
  dispatchToControl(button->ref, XM_MOUSELEAVE, 0, 0);
  button->disabled(1);
  // Set because a disabled picture was given. The strip button below shows the other case, where
  // it is 0 and the base class does the dimming.
  EXPECT_EQ(button->drawsOwnDisabled, 1);
  EXPECT_EQ(pixelAt(*button, 10, 10), 0xFF808080u);
  // The picture getter gives the picture back as encoded bytes.
  GpImage* back = loadImageFromBytes(button->normalImage(std::nullopt));
  // The width is 4, that of the picture put in, not the button's 20: the getter returns the
  // picture and not what is drawn on the button.
  EXPECT_EQ(imageWidth(back), 4);
  disposeImage(&back);
}

TEST(ImageListButton, CellsAreCutFromTheStripByState) {
  core_test::TestHost host;
  Objects objects;
  ImageListButton* button = objects.keep(newImageListButton());
  ASSERT_NE(button->create(host.parentArg(), 0, 0, 30, 10, ButtonArgs{}), 0);
  // Four different colours, so a pixel read from the button tells which cell was drawn.
  const std::vector<ArgbColor> cells = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
  button->setImages(stripPng(200, 10, cells), 4, 0, std::nullopt, std::nullopt);
  // Pairs of a visual state and the left edge of its cell. The strip is 200 wide with 4 cells, so
  // each cell is 50 wide and the edges are 0, 50, 100 and 150.
  for (const auto& [visual, x] : {std::pair{0u, 0}, {128u, 50}, {8u, 100}, {1u, 150}}) {
    EXPECT_EQ(button->cellRect(visual).X, x);
    EXPECT_EQ(button->cellRect(visual).Width, 50);
  }
  dispatchToControl(button->ref, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(pixelAt(*button, 15, 5), 0xFF0000FFu);
  dispatchToControl(button->ref, WM_LBUTTONUP, 0, 0);
  // After the release the second cell is shown, not the first. RoundButton behaves differently and
  // goes back to its normal colour on a release.
  EXPECT_EQ(pixelAt(*button, 15, 5), 0xFF00FF00u);
  dispatchToControl(button->ref, XM_MOUSELEAVE, 0, 0);
  button->disabled(1);
  EXPECT_EQ(pixelAt(*button, 15, 5), 0xFF808080u);

  // Three cells: no disabled cell, the base class dims the normal one.
  button->disabled(0);
  // 150 pixels over 3 cells keeps the cell width at 50; only the cell for the disabled state is
  // gone.
  button->setImages(stripPng(150, 10, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}), 3, 0, std::nullopt, std::nullopt);
  button->disabled(1);
  EXPECT_EQ(button->drawsOwnDisabled, 0);
  // The plain red of the normal cell: the dimming is not part of what pixelAt reads here.
  EXPECT_EQ(pixelAt(*button, 15, 5), 0xFFFF0000u);
}

TEST(ThunderButton, TheLightRunsClockwiseRoundTheBorder) {
  core_test::TestHost host;
  Objects objects;
  ThunderButton* button = objects.keep(newThunderButton());
  ASSERT_NE(button->create(host.parentArg(), 0, 0, 100, 30, ButtonArgs{}), 0);
  EXPECT_EQ(button->typeNumber, 22);
  // Phase and position are set by hand so that the light starts at a known point on the top edge,
  // six pixels from the left.
  button->phase = 1;
  button->lightPos = {6, 0};
  std::vector<std::pair<float, float>> corners;
  int phase = button->phase;
  // Five changes of phase make one full round plus the first corner again. The limit of 200 ticks
  // ends the loop if the phase stops changing, and the comparison below then fails on a short
  // list.
  for (int tick = 0; tick < 200 && corners.size() < 5; ++tick) {
    button->advanceLight();
    // The position is read right after the step that changed the phase, so it is the exact corner
    // and not a point short of it or past it.
    if (button->phase != phase) {
      corners.push_back({button->lightPos.X, button->lightPos.Y});
      phase = button->phase;
    }
  }
  // On the 100 x 30 button the light turns at x 100 - 2 = 98 and y 30 - 4 = 26. The order is top
  // right, bottom right, bottom left, top left, then top right again.
  const std::vector<std::pair<float, float>> expected = {{98, 0}, {98, 26}, {0, 26}, {0, 0}, {98, 0}};
  EXPECT_EQ(corners, expected);
}

struct ColourFixture : ::testing::Test {
  core_test::TestHost host;
  Objects objects;
  // The four state colours all differ, so one pixel is enough to tell the state.
  static constexpr ArgbColor kNormal = 0xFF00AFF9, kHover = 0xFF2BBDFA, kPressed = 0xFF009EE9, kDisabled = 0xFFC5C5C5;
};

TEST_F(ColourFixture, RoundButtonShowsItsStateColourAndKeepsTheDisabledLook) {
  RoundButton* button = objects.keep(newRoundButton());
  // The caption is empty so that no text covers the middle pixel, which is the one sampled for the
  // state.
  ASSERT_NE(button->create(host.parentArg(), 0, 0, 120, 40, "", kNormal, kHover, kPressed, 0xFFFFFFFF, kDisabled),
            0);
  EXPECT_EQ(button->typeNumber, 3564);
  // A lambda rather than a stored value, since the pixel has to be read again after each message.
  const auto middle = [&] { return pixelAt(*button, 60, 20); };
  EXPECT_EQ(middle(), kNormal);
  EXPECT_EQ(pixelAt(*button, 0, 0) >> 24, 0u) << "capsule corners stay clear";
  dispatchToControl(button->ref, XM_MOUSEENTER, 0, 0);
  EXPECT_EQ(middle(), kHover);
  dispatchToControl(button->ref, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(middle(), kPressed);
  dispatchToControl(button->ref, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(middle(), kNormal) << "a release returns to normal, not hovered";
  button->disabled(1);
  EXPECT_EQ(middle(), kDisabled);
  button->disabled(0);
  EXPECT_EQ(middle(), kDisabled) << "re-enabled, still the disabled colour until the pointer passes";
  dispatchToControl(button->ref, XM_MOUSEENTER, 0, 0);
  EXPECT_EQ(middle(), kHover);
}

TEST_F(ColourFixture, RoundButton2FormsDifferInShapeOnly) {
  constexpr ArgbColor kBorder = 0xFFE6E7E7, kFill = 0xFFFFFFFF;
  // Both forms share one class and one type number; which factory function made the object decides
  // its shape.
  RoundButton2* square = objects.keep(newRoundButton2Square());
  RoundButton2* rounded = objects.keep(newRoundButton2Rounded());
  // The heights are 32 and 31, which is why the middle is sampled at y 16 for the square button
  // and at y 15 for the rounded one.
  ASSERT_NE(square->create(host.parentArg(), 0, 0, 90, 32, "", kBorder, kFill, kHover, kPressed, 0, kDisabled), 0);
  ASSERT_NE(rounded->create(host.parentArg(), 0, 40, 90, 31, "", kBorder, kFill, kHover, kPressed, 0, kDisabled),
            0);
  EXPECT_EQ(square->typeNumber, 3565);
  EXPECT_EQ(rounded->typeNumber, 3565);
  EXPECT_EQ(pixelAt(*square, 0, 0), kBorder) << "square corner carries the frame";
  EXPECT_EQ(pixelAt(*square, 45, 16), kFill);
  EXPECT_EQ(pixelAt(*rounded, 0, 0) >> 24, 0u) << "rounded corner stays clear";
  EXPECT_EQ(pixelAt(*rounded, 45, 15), kFill);
  square->disabled(1);
  // The corner showed the frame colour and the middle the fill colour before; disabled, one colour
  // replaces both.
  EXPECT_EQ(pixelAt(*square, 0, 0), kDisabled);
  EXPECT_EQ(pixelAt(*square, 45, 16), kDisabled);
}

}  // namespace
