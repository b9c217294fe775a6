// Creating a control from attribute lists: the base attributes, the order of
// creation and the failure rules.
#include "engine/core/ControlAttributes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/core/Messages.h"
#include "tests/engine/core/CoreTestSupport.h"
#include "tests/support/TestSupport.h"

using engine::ControlState::CanFocus;
using engine::ControlState::Hidden;

namespace {

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new core_test::EngineEnvironment);

// Keeps the control next to the value createFromAttributes returned, so a test can still inspect
// the record when creation failed and the result is null.
struct Made {
  core_test::RecordingControl* control = nullptr;
  HWND result = nullptr;
};

// A recording control made from the lists in `host`'s window (or under `parent`).
Made makeFrom(core_test::TestHost& host, core_test::ControlPool& pool, const char* names, const char* values,
              engine::ControlRef parent = 0) {
  // The control enters the pool before creation is tried, so the pool holds it on the failing
  // paths as well.
  Made made;
  made.control = core_test::newRecording();
  pool.controls.push_back(made.control);
  // The method table has to be set first, because the next call goes through methods().
  engine::adoptObject(made.control, &core_test::recordingMethods());
  // The 2 and "Label" are the type number and name of one registered class. The lists decide only
  // the attributes, not the class.
  made.result = made.control->methods().createFromAttributes(made.control->ref, host.hwnd, host.host->ref, parent,
                                                             2, names, values, "Label");
  return made;
}

}  // namespace

// Each row pairs a name list with a value list. Values are parted by ",!,", so in the first row
// Rect takes "1,2,30,40" and ID takes "7". Attributes a row does not name show their defaults.
TEST(ControlAttributes, BaseAttributesFillTheRecord) {
  // A shared system cursor: loading it again gives the same handle, so the handles can be compared
  // directly.
  const HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  const struct {
    const char* names;
    const char* values;
    int x, y, w, h, id;
    bool hidden, canFocus;
    // Without the matching attributes these are 1, 0, 1 and 1. The fourth row names all of them to
    // turn each away from its default.
    int tabStop, tabIndex, drawTabStop, mouseTrack;
    // A Cursor value has two parts for the normal cursor and two for the press cursor. With only
    // "32649,0" neither handle is set. With all four, each pair stands alone: "missing.cur,1"
    // leaves the normal cursor null while "32649,0" still sets the press cursor.
    HCURSOR cursor, pressCursor;
  } cases[] = {
      {"Rect,ID", "1,2,30,40,!,7", 1, 2, 30, 40, 7, false, true, 1, 0, 1, 1, nullptr, nullptr},
      {"rect,id,visible", "5,6,7,8,!,9,!,0", 5, 6, 7, 8, 9, true, true, 1, 0, 1, 1, nullptr, nullptr},
      {"RECT,Id,Visible,Focusable", "0,0,10,10,!,1,!,1,!,0", 0, 0, 10, 10, 1, false, false, 1, 0, 1, 1, nullptr,
       nullptr},
      {"Rect,ID,TabStop,TabStopIndex,DrawTabStop,MouseTrack", "0,0,10,10,!,2,!,0,!,4,!,0,!,0", 0, 0, 10, 10, 2,
       false, true, 0, 4, 0, 0, nullptr, nullptr},
      {"Rect,ID,Cursor", "0,0,10,10,!,3,!,32649,0,32649,0", 0, 0, 10, 10, 3, false, true, 1, 0, 1, 1, hand, hand},
      {"Rect,ID,Cursor", "0,0,10,10,!,3,!,32649,0", 0, 0, 10, 10, 3, false, true, 1, 0, 1, 1, nullptr, nullptr},
      {"Rect,ID,Cursor", "0,0,10,10,!,3,!,missing.cur,1,32649,0", 0, 0, 10, 10, 3, false, true, 1, 0, 1, 1,
       nullptr, hand},
      // Not decimal: 0. The first of two equal names wins.
      {"Rect,ID,ID", "1,x,3,4,!,abc,!,5", 1, 0, 3, 4, 0, false, true, 1, 0, 1, 1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // All rows share the same expectations, so the trace is what tells which row failed.
    SCOPED_TRACE(std::string(c.names) + " = " + c.values);
    core_test::TestHost host;
    core_test::ControlPool pool;
    const Made made = makeFrom(host, pool, c.names, c.values);
    // Success returns the host's window handle, not the control's reference. A failure here ends
    // the whole test, because the checks below need a created control.
    ASSERT_EQ(made.result, host.hwnd);
    const engine::Control& r = *made.control;
    EXPECT_EQ(r.created, 1);
    // The right and bottom edges are derived, not given: in the first row 1 + 30 = 31 and 2 + 40 =
    // 42.
    EXPECT_EQ((std::array<int, 7>{r.x, r.y, r.w, r.h, r.right, r.bottom, r.id}),
              (std::array<int, 7>{c.x, c.y, c.w, c.h, c.x + c.w, c.y + c.h, c.id}));
    EXPECT_EQ((r.state & Hidden) != 0, c.hidden);
    EXPECT_EQ((r.state & CanFocus) != 0, c.canFocus);
    EXPECT_EQ((std::array<int, 4>{r.tabStopFlag, r.tabIndexValue, r.drawTabStopFlag, r.mouseTrackFlag}),
              (std::array<int, 4>{c.tabStop, c.tabIndex, c.drawTabStop, c.mouseTrack}));
    EXPECT_EQ(r.cursor, c.cursor);
    EXPECT_EQ(r.pressCursorHandle, c.pressCursor);
    EXPECT_EQ(r.libraryOwned, 1);
    EXPECT_EQ(r.easingType, 1);
    EXPECT_EQ(r.alphaValue, 255);
    EXPECT_STREQ(r.classNameText.get(), "LABEL");
    // Positions are in the window's content area, inside the theme's frame
    // margins when another test's theme is the default.
    const RECT& margins = host.host->contentMargins;
    // Probes one pixel inside the top left corner, for the first row at margins plus (2, 3). A
    // hidden control must not be found there, and one a single pixel wide would not reach the
    // probed point.
    EXPECT_EQ(host.host->controlAt(margins.left + c.x + 1, margins.top + c.y + 1) == r.ref, !c.hidden && c.w > 1);
  }
}

TEST(ControlAttributes, ClassPreparesItsDefaultsBeforeItIsAttachedAndPainted) {
  core_test::TestHost host;
  core_test::ControlPool pool;
  const Made made = makeFrom(host, pool, "Rect,ID", "0,0,20,20,!,1");
  ASSERT_NE(made.result, nullptr);
  std::vector<UINT> order;
  // The log is in order of arrival. Keeping just these three messages stops others from shifting
  // the positions checked below.
  for (const auto& s : made.control->seen) {
    if (s.message == engine::XM_CREATED || s.message == WM_CREATE || s.message == WM_PAINT) order.push_back(s.message);
  }
  // Guards the indexing below, which would read past the end of a shorter list.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], static_cast<UINT>(engine::XM_CREATED));
  EXPECT_EQ(order[1], static_cast<UINT>(WM_CREATE));
  // Only the last entry has to be a paint, so further entries of these three kinds may come
  // between.
  EXPECT_EQ(order.back(), static_cast<UINT>(WM_PAINT));
}

TEST(ControlAttributes, ValueWithCommasStaysWholeAndChildGoesUnderItsParent) {
  core_test::TestHost host;
  core_test::ControlPool pool;
  const Made parent = makeFrom(host, pool, "Rect,ID", "10,20,100,100,!,1");
  // The lists are in the opposite order here. Cutting "2,!,3,4,50,60" at the "!" gives ID "2" and
  // leaves Rect its four numbers, where a cut at each comma would give ID and Rect the wrong
  // values.
  const Made child = makeFrom(host, pool, "ID,Rect", "2,!,3,4,50,60", parent.control->ref);
  ASSERT_NE(child.result, nullptr);
  EXPECT_EQ(child.control->parent, parent.control->ref);
  // The child's position counts from its parent: 10 + 3 = 13 across and 20 + 4 = 24 down, plus the
  // window's margins.
  EXPECT_EQ(child.control->absLeft, host.host->contentMargins.left + 13);
  EXPECT_EQ(child.control->absTop, host.host->contentMargins.top + 24);
  EXPECT_EQ(child.control->w, 50);
  EXPECT_EQ(child.control->h, 60);
}

TEST(ControlAttributes, WithoutRectOrIdOrAWindowNothingIsCreated) {
  // Paired by index with the values below: Rect missing, ID missing, a name that merely starts
  // with "Rect", empty lists, and null lists.
  const char* const names[] = {"ID", "Rect", "Rectangle,ID", "", nullptr};
  const char* const values[] = {"1", "0,0,10,10", "0,0,10,10,!,1", "", nullptr};
  core_test::TestHost host;
  core_test::ControlPool pool;
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    const Made made = makeFrom(host, pool, names[i], values[i]);
    EXPECT_EQ(made.result, nullptr);
    EXPECT_EQ(made.control->created, 0);
    // Two of the cases carry a width of 10, so a zero here shows that a refused creation leaves
    // the record untouched instead of half filled.
    EXPECT_EQ(made.control->w, 0);
    EXPECT_EQ(made.control->libraryOwned, 0);
    EXPECT_EQ(made.control->classNameText.get(), nullptr);
    EXPECT_TRUE(made.control->seen.empty());
  }
  // A parent that is not a live control.
  const Made orphan = makeFrom(host, pool, "Rect,ID", "0,0,10,10,!,1", 12345);
  EXPECT_EQ(orphan.result, nullptr);
  EXPECT_EQ(orphan.control->created, 0);
}

TEST(ControlAttributes, SetFocusFocusesOnlyAControlThatCanTakeIt) {
  core_test::TestHost host;
  core_test::ControlPool pool;
  const Made focused = makeFrom(host, pool, "Rect,ID,SetFocus", "0,0,10,10,!,1,!,1");
  EXPECT_TRUE(focused.control->state & engine::ControlState::Focused);
  // The attribute asks for the focus while Focusable is 0. The request is dropped, and the control
  // that already had the focus keeps it.
  const Made refused = makeFrom(host, pool, "Rect,ID,Focusable,SetFocus", "0,20,10,10,!,2,!,0,!,1");
  EXPECT_FALSE(refused.control->state & engine::ControlState::Focused);
  EXPECT_TRUE(focused.control->state & engine::ControlState::Focused);
}

TEST(ControlAttributes, TextRenderingHintGoesToTheSurface) {
  core_test::TestHost host;
  core_test::ControlPool pool;
  const Made made = makeFrom(host, pool, "Rect,ID,TextRenderingHint", "0,0,10,10,!,1,!,4");
  ASSERT_NE(made.result, nullptr);
  // Starts from a value other than 4, so the check cannot pass if the call below leaves it unset.
  Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
  Gdiplus::DllExports::GdipGetTextRenderingHint(made.control->graphics, &hint);
  EXPECT_EQ(static_cast<int>(hint), 4);
}

TEST(ControlAttributes, NamesCompareAsCharactersWithoutRegardToCase) {
  using testing_support::ansi936;
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"Rect", "rECT", true},
      {ansi936("名Ａ"), ansi936("名ａ"), true},
      {"\x81\x41", "\x81\x61", false},  // two characters whose trail bytes differ only by case
      {"Rect", "Rect2", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    // The names are streamed because the rows share this line; without them a failure would not
    // show which pair differed.
    EXPECT_EQ(engine::sameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
  // Four values for three names: the surplus "5" belongs to no name and adds no entry.
  const auto list = engine::AttributeList::split("a,B,c", "1,2,!,3,!,4,!,5");
  ASSERT_EQ(list.names.size(), 3u);
  EXPECT_EQ(*list.find("b"), "3");
  EXPECT_EQ(*list.find("A"), "1,2");
  // A name that is not in the list gives a null pointer. A listed name without a value gives an
  // empty string, as the last check shows, so callers can tell the two apart.
  EXPECT_EQ(list.find("d"), nullptr);
  const auto short_ = engine::AttributeList::split("a,b", "1");
  EXPECT_EQ(*short_.find("b"), "");
}
