// Every control class reads its own attributes (the helper library's
// applyAttribute) when it is made from attribute lists in a real window.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/controls/Button.h"
#include "engine/controls/ComboBox.h"
#include "engine/controls/ControlClasses.h"
#include "engine/controls/Edit.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Label.h"
#include "engine/controls/ListView.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/ControlClassRegistry.h"
#include "engine/core/Messages.h"
#include "engine/core/WindowDescription.h"
#include "tests/engine/controls/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using controls_test::alphaAt;
using controls_test::pixelAt;
using testing_support::ansi936;

namespace {

// Makes the control classes known once, before the tests ask for them by name; the base class has
// to be set up before that.
class AttributesEnvironment : public controls_test::ControlsEnvironment {
 public:
  void SetUp() override {
    controls_test::ControlsEnvironment::SetUp();
    installControlClasses();
    registerControlClasses();
  }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new AttributesEnvironment);

// A control of a registered class made from the lists, as a description
// makes it: the library's object, freed with the window.
ControlRef makeFrom(core_test::TestHost& host, const char* className, const std::string& names,
                    const std::string& values, ControlRef parent = 0) {
  std::string upper = className;
  // toupper is undefined for negative values, which a plain char above 0x7F may have, hence the
  // detour through unsigned char.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  intptr_t type = 0;
  // Looks the class up by its upper-case name and reports the type number through the second
  // argument, which the creation below needs. 0 means no object was made.
  const ControlRef ref = helper::createObject(upper.c_str(), &type);
  if (!ref) return 0;
  Control* c = Control::fromRef(ref);
  // Names are separated by commas but values by ",!,", so a value can hold commas of its own:
  // "0,0,120,80,!,1" is a Rect and an ID. The class name goes in as the caller wrote it.
  if (!c->methods().createFromAttributes(ref, host.hwnd, host.host->ref, parent, static_cast<int>(type), names.c_str(),
                                         values.c_str(), className)) {
    return 0;
  }
  return ref;
}

// A 2 x 2 24-bit bitmap file, every pixel the colour (B, G, R).
std::vector<uint8_t> bitmapFile(uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> file = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                               0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,
                               0,   0,   0,  0, 0,  0};
  // Each row is 2 x 3 colour bytes and 2 of padding, 16 bytes for both rows. With the 54 bytes
  // above that makes the 70 noted after "BM", so another picture size would need other numbers in
  // the header.
  for (int row = 0; row < 2; ++row) {
    for (int pixel = 0; pixel < 2; ++pixel) file.insert(file.end(), {b, g, r});
    file.insert(file.end(), {0, 0});  // rows are padded to four bytes
  }
  return file;
}

// Writes bytes as "{66,77,70}", the form in which an attribute value carries a picture inline. Its
// commas do no harm, since values are parted by ",!,".
std::string byteList(const std::vector<uint8_t>& bytes) {
  std::string text = "{";
  for (size_t i = 0; i < bytes.size(); ++i) text += (i ? "," : "") + std::to_string(bytes[i]);
  return text + "}";
}

}  // namespace

TEST(Attributes, EveryClassReadsItsOwnAttributes) {
  const std::string picture = byteList(bitmapFile(0, 0, 255));
  // Names and values run in parallel, the n-th value belonging to the n-th name. The loop at the
  // end puts Rect and ID in front of both lists, so a row gives only what the class reads itself.
  const struct {
    const char* className;
    std::string names;
    std::string values;
    // An ASSERT inside a check leaves just that check; the loop goes on with the next row.
    std::function<void(ControlRef)> check;
  } cases[] = {
      {"Label", "Text,TextColor,Align,VAlign,MultiLine,FontFace,FontSize,FontStyle",
       ansi936("你好") + ",!,#FF0000,!,center,!,bottom,!,1,!,宋体,!,20,!,bold|italic",
       [](ControlRef ref) {
         auto* l = controlAs<Label>(ref);
         EXPECT_EQ(std::string(l->text(std::nullopt)), ansi936("你好"));
         // Six hex digits carry no alpha and are taken as opaque: #FF0000 becomes 0xFFFF0000.
         EXPECT_EQ(l->textColorValue, 0xFFFF0000u);
         // The words are stored as numbers: center is 1 and bottom is 2. Styles joined by "|" add
         // up, so bold (1) and italic (2) give 3.
         EXPECT_EQ(l->horizontalAlign(std::nullopt), 1);
         EXPECT_EQ(l->verticalAlign(std::nullopt), 2);
         EXPECT_EQ(l->multiLineFlag, 1);
         EXPECT_EQ(l->fontSize(std::nullopt), 20);
         EXPECT_EQ(l->fontStyle(std::nullopt), 3);
       }},
      {"Label", "BackColor,Border", "255,!,1",  // a decimal colour is 0x00BBGGRR
       [](ControlRef ref) {
         auto* l = controlAs<Label>(ref);
         // 255 has only its low byte set, which is red in this order, so the ARGB value is
         // 0xFFFF0000. A single BackColor fills both ends of the gradient and leaves its mode at
         // 0.
         EXPECT_EQ(l->backColorFromValue, 0xFFFF0000u);
         EXPECT_EQ(l->backColorToValue, 0xFFFF0000u);
         EXPECT_EQ(l->gradientModeValue, 0);
         EXPECT_EQ(l->borderStyleValue, 1u);
       }},
      {"Link", "Text,Url,HoverColor,OpenAsIs,Easing", "site,!,https://example.invalid/,!,#80102030,!,0,!,7",
       [](ControlRef ref) {
         auto* l = controlAs<Link>(ref);
         EXPECT_EQ(l->urlText, "https://example.invalid/");
         // Eight hex digits bring their own alpha, 80 here, which is kept and not raised to
         // opaque.
         EXPECT_EQ(l->hoverColorValue, 0x80102030u);
         EXPECT_EQ(std::string(l->text(std::nullopt)), "site");
         EXPECT_EQ(l->openAsIsFlag, 0);
         EXPECT_EQ(l->easing(std::nullopt), 7);
       }},
      {"Button", "Text,TextColor,Image,ImageOffset", ansi936("安装") + ",!,#00FF00,!," + picture + ",!,3,-2",
       [](ControlRef ref) {
         auto* b = controlAs<Button>(ref);
         EXPECT_EQ(std::string(b->text(std::nullopt)), ansi936("安装"));
         EXPECT_EQ(b->textColorValue, 0xFF00FF00u);
         // The picture's bytes contain commas, and the offset after it is still read correctly, so
         // the value was not cut at them.
         EXPECT_NE(b->imageHandle.get(), nullptr);
         EXPECT_EQ(b->imageOffsetXValue, 3);
         EXPECT_EQ(b->imageOffsetYValue, -2);
       }},
      {"Button", "ImageOffset", "3",  // not two parts: no change
       [](ControlRef ref) {
         auto* b = controlAs<Button>(ref);
         EXPECT_EQ(b->imageOffsetXValue, 0);
         EXPECT_EQ(b->imageOffsetYValue, 0);
       }},
      // A decimal colour is 0x00BBGGRR; a value that is no colour is transparent.
      {"RoundButton",
       "Text,NormalColor,HoverColor,PressedColor,FourthColor,DisabledColor,FontFace,FontSize,FontStyle",
       ansi936("快速安装") + ",!,#00AFF9,!,#802BBDFA,!,255,!,#FFFFFF,!,blue,!," + ansi936("宋体") + ",!,20,!,bold",
       [](ControlRef ref) {
         auto* b = controlAs<RoundButton>(ref);
         ASSERT_NE(b, nullptr);
         EXPECT_EQ(b->typeNumber, 3564);
         EXPECT_EQ(b->text, ansi936("快速安装"));
         // In the order of the attributes: the eight-digit colour keeps its alpha 80, the decimal
         // 255 turns into opaque red, and the word "blue" is not looked up as a colour name but
         // gives 0.
         EXPECT_EQ((std::array<ArgbColor, 5>{b->normalColor, b->hoverColor, b->pressedColor, b->fourthColor,
                                             b->disabledColor}),
                   (std::array<ArgbColor, 5>{0xFF00AFF9, 0x802BBDFA, 0xFFFF0000, 0xFFFFFFFF, 0}));
         EXPECT_EQ(b->fontSize(std::nullopt), 20);
         EXPECT_EQ(b->fontStyle(std::nullopt), 1);
       }},
      {"RoundButton2", "Rounded,Text,BorderColor,FillColor,HoverColor,PressedColor,FifthColor,DisabledColor",
       "true,!," + ansi936("上一步") + ",!,#D2D2D2,!,#F6F6F6,!,#2BBDFA,!,#009EE9,!,#FFFFFF,!,#C5C5C5",
       [](ControlRef ref) {
         auto* b = controlAs<RoundButton2>(ref);
         ASSERT_NE(b, nullptr);
         EXPECT_EQ(b->typeNumber, 3565);
         // The word "true" counts as 1 here; "maybe" in the next row falls back to 0.
         EXPECT_EQ(b->rounded(std::nullopt), 1);
         EXPECT_EQ(b->text, ansi936("上一步"));
         EXPECT_EQ((std::array<ArgbColor, 6>{b->borderColor, b->fillColor, b->hoverColor, b->pressedColor,
                                             b->fifthColor, b->disabledColor}),
                   (std::array<ArgbColor, 6>{0xFFD2D2D2, 0xFFF6F6F6, 0xFF2BBDFA, 0xFF009EE9, 0xFFFFFFFF,
                                             0xFFC5C5C5}));
       }},
      {"RoundButton2", "Rounded,BorderColor,FillColor", "maybe,!,#12345,!,#GG0000",  // all three unreadable
       [](ControlRef ref) {
         auto* b = controlAs<RoundButton2>(ref);
         ASSERT_NE(b, nullptr);
         EXPECT_EQ(b->rounded(std::nullopt), 0) << "the square form";
         // "#12345" is one digit short and "#GG0000" has letters that are not hexadecimal. Both
         // end as 0, alpha included, so nothing is drawn.
         EXPECT_EQ(b->borderColor, 0u);
         EXPECT_EQ(b->fillColor, 0u);
         EXPECT_EQ(alphaAt(*b, 0, 0), 0u) << "transparent colours draw nothing";
       }},
      {"CheckButton", "Text,Checked", "x,!,1",
       [](ControlRef ref) { EXPECT_EQ(controlAs<CheckButton>(ref)->checked(std::nullopt), 1); }},
      {"ImageButton", "NormalImage,HoverImage,Grid", picture + ",!," + picture + ",!,1,1,0,0",
       [](ControlRef ref) {
         auto* b = controlAs<ImageButton>(ref);
         EXPECT_NE(b->normalImageHandle.get(), nullptr);
         EXPECT_NE(b->hoverImageHandle.get(), nullptr);
         // No PressedImage was given, and the other two pictures are not used to fill it.
         EXPECT_EQ(b->pressedImageHandle.get(), nullptr);
       }},
      {"ImageBox", "Picture,BackColor", picture + ",!,#FF112233",
       [](ControlRef ref) {
         auto* box = controlAs<ImageBox>(ref);
         EXPECT_NE(box->pictureHandle.get(), nullptr);
         EXPECT_EQ(box->backColorValue, 0xFF112233u);
       }},
      {"ImageBox", "Picture", "{1,2,3}",  // bytes that are no picture
       [](ControlRef ref) { EXPECT_EQ(controlAs<ImageBox>(ref)->pictureHandle.get(), nullptr); }},
      {"Progress", "Range,Position,BarColor", "0,200,!,50,!,#FF0000FF",
       [](ControlRef ref) {
         auto* p = controlAs<Progress>(ref);
         // "0,200" is one value with two parts, the second being the maximum.
         EXPECT_EQ(p->maximum, 200);
         EXPECT_EQ(p->positionValue, 50);
         // One BarColor sets both ends of the bar's gradient.
         EXPECT_EQ(p->barColorFromValue, 0xFF0000FFu);
         EXPECT_EQ(p->barColorToValue, 0xFF0000FFu);
       }},
      {"GroupBox", "Text,BorderColor,BorderWidth", "group,!,#FF000000,!,2",
       [](ControlRef ref) {
         auto* g = controlAs<GroupBox>(ref);
         EXPECT_EQ(g->borderColorValue, 0xFF000000u);
         EXPECT_EQ(g->borderWidthValue, 2);
       }},
      {"ScrollBar", "Orientation,Range,PageSize,Position,TrackEvents", "vertical,!,0,500,!,100,!,40,!,false",
       [](ControlRef ref) {
         auto* bar = controlAs<ScrollBar>(ref);
         EXPECT_EQ(bar->trackEventsFlag, 0);
         // The control is 120 wide and 80 high, so a vertical bar can only come from the
         // attribute, not from the shape.
         EXPECT_FALSE(bar->horizontal());
         EXPECT_EQ(bar->maximumValue, 500);
         EXPECT_EQ(bar->pageSizeValue, 100);
         EXPECT_EQ(bar->positionValue, 40);
         // The thumb of a vertical bar spans the whole width, while its height is a part of the
         // track, as a page of 100 in a range of 500 does not fill it.
         EXPECT_EQ(bar->thumbRect.Width, static_cast<float>(bar->w)) << "laid out across, as a vertical bar";
         EXPECT_LT(bar->thumbRect.Height, static_cast<float>(bar->h));
       }},
      {"Edit", "MultiLine,Text,TextColor,MaxLength", "1,!,one\r\ntwo\r\nthree,!,#FF0000FF,!,100",
       [](ControlRef ref) {
         auto* e = controlAs<Edit>(ref);
         // Line breaks split the text only in a multi-line control, so three lines show that
         // MultiLine had taken effect for the Text.
         EXPECT_EQ(e->lineCount(), 3) << "multi-line before the text services were made";
         EXPECT_EQ(e->textColorValue, 0xFF0000FFu);
         EXPECT_EQ(e->maxLength(std::nullopt), 100);
       }},
      {"Edit", "Password,Text", "1,!,secret",
       [](ControlRef ref) {
         auto* e = controlAs<Edit>(ref);
         EXPECT_EQ(e->inputMode(std::nullopt), EditMode::Password);
         // Password mode hides the characters on screen only; reading the text still gives what
         // was set.
         EXPECT_EQ(e->text(std::nullopt), "secret");
       }},
      {"Edit", "Password,PasswordChar,Align,HideSelection,ScrollBars,MultiLine,Border,Text",
       "1,!,*,!,right,!,0,!,2,!,1,!,1,!,a\r\nb",
       [](ControlRef ref) {
         auto* e = controlAs<Edit>(ref);
         EXPECT_EQ(e->passwordCharValue[0], L'*');
         // "right" is stored as 2, as it is for the list columns below.
         EXPECT_EQ(e->alignmentValue, 2);
         // The value "0" must switch the flag off; the case would show nothing if this were the
         // state without the attribute, so the neighbouring values are checked as well.
         EXPECT_FALSE(e->hideSelectionFlag);
         EXPECT_EQ(e->scrollBarsValue, 2);
         EXPECT_EQ(e->borderStyleValue, static_cast<BorderStyle>(1));
         EXPECT_EQ(e->lineCount(), 2);
       }},
      {"Edit", "ReadOnly", "1",
       [](ControlRef ref) { EXPECT_EQ(controlAs<Edit>(ref)->inputMode(std::nullopt), EditMode::ReadOnly); }},
      {"Edit", "Digits", "1",
       [](ControlRef ref) { EXPECT_EQ(controlAs<Edit>(ref)->inputMode(std::nullopt), EditMode::DigitsOnly); }},
      // A doubled separator stands for itself.
      {"ListBox", "CheckBoxes,HeaderHidden,TextColor,Columns,Rows,MultiSelect,Selected",
       "1,!,1,!,#FF102030,!," + ansi936("名称") + ",60;" + ansi936("大小") + ",40,right;a;;b,!,a.txt,12;b,,c,1,!,1,!,2",
       [](ControlRef ref) {
         auto* l = controlAs<ListView>(ref);
         // The third member holds the opposite of its attribute: MultiSelect 1 leaves the
         // single-selection flag at 0.
         EXPECT_EQ((std::array<int, 3>{l->checkBoxes, l->headerHidden, l->singleSelectionFlag}),
                   (std::array<int, 3>{1, 1, 0}));
         EXPECT_EQ(l->textColor, 0xFF102030u);
         // Columns are split at single semicolons and their parts at commas. "a;;b" is therefore
         // one column titled "a;b", which makes three columns and not four.
         ASSERT_EQ(l->columnCount(), 3);
         EXPECT_EQ(l->columns[0].title, L"名称");
         // columnWidth counts columns from 1, while the columns member is indexed from 0: width 1
         // belongs to columns[0].
         EXPECT_EQ(l->columnWidth(1), 60);
         EXPECT_EQ(l->columnWidth(2), 40);
         EXPECT_EQ(l->columns[1].alignment, 2);
         EXPECT_EQ(l->columns[2].title, L"a;b");
         ASSERT_EQ(l->rowCount(), 2);
         EXPECT_STREQ(l->cellTextWide(1, 2), L"12");
         // The row "b,,c,1" has two cells: the doubled comma is one comma inside the first, "b,c",
         // and the single comma starts the second, "1". Rows and cells count from 1 here.
         EXPECT_STREQ(l->cellTextWide(2, 1), L"b,c");
         EXPECT_STREQ(l->cellTextWide(2, 2), L"1");
         EXPECT_EQ(l->currentRow, 2);
         // Row 1's "12", right-aligned in the second column (x 60 to 100), is drawn.
         int dark = 0;
         for (int y = 0; y < l->rowHeight; ++y) {
           // Looks at the green byte. In the text colour 102030 it is 20, well below the limit of
           // 80, so fully inked pixels count.
           for (int x = 60; x < 100; ++x) dark += ((pixelAt(*l, x, y) >> 8) & 0xFF) < 0x80;
         }
         EXPECT_GT(dark, 0) << "the list draws its cells";
         EXPECT_NE(l->stringFormat.get(), nullptr) << "made from attributes, its cells keep to one trimmed line";
       }},
      {"ComboBox", "Items,TextColor,Editable,Selected", ansi936("甲,5;乙;;丙") + ",!,#FF102030,!,1,!,2",
       [](ControlRef ref) {
         auto* c = controlAs<ComboBox>(ref);
         // "甲,5;乙;;丙" is two items: the first has the text before the comma and the value 5, the
         // second keeps one of its two semicolons.
         ASSERT_EQ(c->itemCount(), 2);
         EXPECT_EQ(c->itemValue(1), 5);
         EXPECT_EQ(c->itemTextWide(2), L"乙;丙");
         EXPECT_EQ(c->textColor(std::nullopt), 0xFF102030u);
         EXPECT_EQ(c->selectedIndex(std::nullopt), 2);
         auto* edit = controlAs<Edit>(c->editControl());
         ASSERT_NE(edit, nullptr) << "editable: the Edit child holds the text";
         EXPECT_EQ(edit->textWide(std::nullopt), L"乙;丙");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + ": " + c.names);
    // Each row gets a window of its own, because all of them use the same rectangle and the same
    // ID.
    core_test::TestHost host;
    const ControlRef ref = makeFrom(host, c.className, "Rect,ID," + c.names, "0,0,120,80,!,1,!," + c.values);
    ASSERT_NE(ref, 0);
    c.check(ref);
  }
}

namespace {

// The controls of the window in child-list order, but for those in `before`
// (the window's own caption controls).
std::vector<Control*> controlsOf(const HostWindow& window, const std::vector<Control*>& before = {}) {
  // Walks only the top level, from the window's first child along the siblings; children of
  // controls are not entered. With an empty `before` it returns all of that level.
  std::vector<Control*> out;
  for (Control* c = Control::fromRef(window.firstChild); c; c = Control::fromRef(c->nextSibling)) {
    if (std::find(before.begin(), before.end(), c) == before.end()) out.push_back(c);
  }
  return out;
}

// The number of pixels in which two surfaces of one size differ; -1 when
// the sizes differ or a surface is missing.
int differingPixels(const Control& a, const Control& b) {
  // -1 and not 0, so that a caller expecting 0 also fails when there was nothing to compare.
  if (!a.bits || !b.bits || a.w != b.w || a.h != b.h) return -1;
  int differing = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) differing += pixelAt(a, x, y) != pixelAt(b, x, y);
  }
  return differing;
}

}  // namespace

TEST(Attributes, ColourButtonsFromADescriptionLookLikeTheCodedOnes) {
  // The second objtype is written in lower case on purpose of the comparison below: it must still
  // name the class the third one spells "RoundButton2". The second also leaves out Rounded and
  // FifthColor, which gives the square form and the colour 0.
  const std::string description = ansi936(
      "<?xml version=\"1.0\"?>"
      "<ui>"
      "<quick objtype=\"RoundButton\" Rect=\"10,10,250,60\" ID=\"1\" Text=\"快速安装\" FontSize=\"20\""
      " NormalColor=\"#00AFF9\" HoverColor=\"#2BBDFA\" PressedColor=\"15310336\" FourthColor=\"#FFFFFF\""
      " DisabledColor=\"#C5C5C5\"/>"
      "<browse objtype=\"roundbutton2\" Rect=\"10,80,90,32\" ID=\"2\" Text=\"浏览...\" FontSize=\"12\""
      " BorderColor=\"#E6E7E7\" FillColor=\"#FFFFFF\" HoverColor=\"#2BBDFA\" PressedColor=\"#009EE9\""
      " DisabledColor=\"#C5C5C5\"/>"
      "<back objtype=\"RoundButton2\" Rounded=\"1\" Rect=\"110,80,90,31\" ID=\"3\" Text=\"上一步\""
      " FontSize=\"12\" BorderColor=\"#D2D2D2\" FillColor=\"#F6F6F6\" HoverColor=\"#2BBDFA\""
      " PressedColor=\"#009EE9\" FifthColor=\"#FFFFFF\" DisabledColor=\"#80C5C5C5\"/>"
      "</ui>");
  core_test::TestHost described;
  // Taken before loading, since afterwards the window's own buttons could not be told from the
  // controls the description adds.
  const std::vector<Control*> captionControls = controlsOf(*described.host);
  ASSERT_EQ(loadControlsFromDescription(*described.host, description), 1);

  core_test::TestHost coded;
  controls_test::Objects objects;
  RoundButton* quick = objects.keep(newRoundButton());
  RoundButton2* browse = objects.keep(newRoundButton2Square());
  RoundButton2* back = objects.keep(newRoundButton2Rounded());
  ASSERT_TRUE(quick && browse && back);
  // 15310336 is 0x00E99E00: blue E9, green 9E, red 00.
  quick->create(coded.parentArg(), 10, 10, 250, 60, ansi936("快速安装").c_str(), 0xFF00AFF9, 0xFF2BBDFA, 0xFF009EE9,
                0xFFFFFFFF, 0xFFC5C5C5);
  // The 0 is the fifth colour, which the description does not give for this button.
  browse->create(coded.parentArg(), 10, 80, 90, 32, ansi936("浏览...").c_str(), 0xFFE6E7E7, 0xFFFFFFFF, 0xFF2BBDFA,
                 0xFF009EE9, 0, 0xFFC5C5C5);
  back->create(coded.parentArg(), 110, 80, 90, 31, ansi936("上一步").c_str(), 0xFFD2D2D2, 0xFFF6F6F6, 0xFF2BBDFA,
               0xFF009EE9, 0xFFFFFFFF, 0x80C5C5C5);
  quick->fontSize(20);
  browse->fontSize(12);
  back->fontSize(12);

  const std::vector<Control*> made = controlsOf(*described.host, captionControls);
  // In the order of the description, because the pairs below are matched by index alone.
  const std::vector<Control*> expected = {quick, browse, back};
  ASSERT_EQ(made.size(), expected.size()) << "every colour button is a class a description can name";
  // Every state colour shows in some state; each pair must agree in all of them.
  const struct {
    const char* state;
    std::function<void(Control&)> enter;
  } states[] = {
      {"normal", [](Control&) {}},
      {"hovered", [](Control& c) { dispatchToControl(c.ref, XM_MOUSEENTER, 0, 0); }},
      {"pressed", [](Control& c) { dispatchToControl(c.ref, WM_LBUTTONDOWN, 0, 0); }},
      {"released", [](Control& c) { dispatchToControl(c.ref, WM_LBUTTONUP, 0, 0); }},
      {"disabled", [](Control& c) { c.disabled(1); }},
  };
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE("button " + std::to_string(i + 1));
    // Type and rectangle stop the test on a mismatch, as comparing pixels of unlike buttons would
    // say nothing.
    ASSERT_EQ(made[i]->typeNumber, expected[i]->typeNumber);
    ASSERT_EQ((std::array<int, 4>{made[i]->x, made[i]->y, made[i]->w, made[i]->h}),
              (std::array<int, 4>{expected[i]->x, expected[i]->y, expected[i]->w, expected[i]->h}));
    for (const auto& state : states) {
      SCOPED_TRACE(state.state);
      // Both buttons must have entered the state before they are compared, so neither is ahead of
      // the other.
      state.enter(*made[i]);
      state.enter(*expected[i]);
      EXPECT_EQ(differingPixels(*made[i], *expected[i]), 0);
    }
  }
  // The square and the rounded form really differ where the corners are.
  EXPECT_NE(alphaAt(*made[1], 0, 0), alphaAt(*made[2], 0, 0));
}

TEST(Attributes, ColourButtonCaptionsTakeTheFontStyle) {
  core_test::TestHost host;
  const std::string names = "Rect,ID,Text,FontSize,NormalColor,FontStyle";
  // The two buttons differ in nothing that affects the caption except FontStyle: "0" is the number
  // form for regular, "bold" the word form.
  const ControlRef regular = makeFrom(host, "RoundButton", names, "0,0,120,40,!,1,!,WM,!,20,!,#000000,!,0");
  const ControlRef bold = makeFrom(host, "RoundButton", names, "0,50,120,40,!,2,!,WM,!,20,!,#000000,!,bold");
  ASSERT_TRUE(regular && bold);
  auto whiteInk = [](ControlRef ref) {
    const Control& c = *Control::fromRef(ref);
    int ink = 0;
    // The face is black, so a pixel counts as caption when its blue byte is above 80 hexadecimal;
    // the fainter edge pixels of the letters are left out.
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) ink += (pixelAt(c, x, y) & 0xFF) > 0x80;
    }
    return ink;
  };
  EXPECT_GT(whiteInk(bold), whiteInk(regular) + 10) << "the bold caption is heavier";
}

TEST(Attributes, RadioButtonsOfOneGroupKeepOneChecked) {
  core_test::TestHost host;
  // All three ask to be checked. Making the second clears the first, as both are in group 5; the
  // third is in group 6 and neither changes them nor is changed.
  const ControlRef first = makeFrom(host, "RadioButton", "Rect,ID,Group,Checked", "0,0,50,20,!,1,!,5,!,1");
  const ControlRef second = makeFrom(host, "RadioButton", "Rect,ID,Group,Checked", "0,30,50,20,!,2,!,5,!,1");
  const ControlRef other = makeFrom(host, "RadioButton", "Rect,ID,Group,Checked", "0,60,50,20,!,3,!,6,!,1");
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(controlAs<RadioButton>(first)->checked(std::nullopt), 0);
  EXPECT_EQ(controlAs<RadioButton>(second)->checked(std::nullopt), 1);
  EXPECT_EQ(controlAs<RadioButton>(other)->checked(std::nullopt), 1);
}

TEST(Attributes, AnswerSaysWhetherTheClassTookTheAttributeInThatPhase) {
  core_test::TestHost host;
  const ControlRef label = makeFrom(host, "Label", "Rect,ID", "0,0,50,20,!,1");
  const ControlRef bar = makeFrom(host, "ScrollBar", "Rect,ID", "0,30,50,20,!,2");
  ASSERT_TRUE(label && bar);
  const struct {
    ControlRef ref;
    const char* name;
    const char* value;
    // The class takes an attribute in one phase only: a Label reads Text in phase 0, a ScrollBar
    // reads Orientation in phase 1, and the other phase answers 0. Names match in any case. Rect
    // answers 0 because the class itself does not read it, as do a zero reference and a null name,
    // while a null value is accepted.
    int phase;
    intptr_t answer;
  } cases[] = {
      {label, "Text", "a", 0, 1},       {label, "text", "b", 0, 1},        {label, "Text", "c", 1, 0},
      {label, "NoSuchName", "1", 0, 0}, {label, "Rect", "0,0,1,1", 0, 0},  {bar, "Text", "a", 0, 0},
      {bar, "Orientation", "2", 1, 1},  {bar, "Orientation", "2", 0, 0},   {0, "Text", "a", 0, 0},
      {label, nullptr, "a", 0, 0},      {label, "Text", nullptr, 0, 1},
  };
  for (const auto& c : cases) {
    // The library is called by ordinal with plain integers, so arg() turns the pointers into that
    // form.
    EXPECT_EQ(helper::call(helper::Ordinal::ApplyAttribute,
                           {c.ref, helper::arg(c.name), helper::arg(c.value), c.phase}),
              c.answer)
        << (c.name ? c.name : "(null)") << " phase " << c.phase;
  }
  // Depends on the null value being the last row that sets the label's Text; earlier rows left "a"
  // and then "b" there.
  EXPECT_STREQ(controlAs<Label>(label)->text(std::nullopt), "");  // the null value: empty text
}

TEST(Attributes, ControlsFromAttributesAreFreedWithTheirWindow) {
  // Declared outside the block so that the references can still be looked up once the window is
  // gone.
  ControlRef label = 0;
  ControlRef child = 0;
  {
    core_test::TestHost host;
    label = makeFrom(host, "GroupBox", "Rect,ID,Text", "0,0,100,100,!,1,!,g");
    // The Edit is made inside the GroupBox, so the check also covers a control that is not a
    // direct child of the window.
    child = makeFrom(host, "Edit", "Rect,ID,Text", "10,10,50,20,!,2,!,e", label);
    ASSERT_TRUE(label && child);
    EXPECT_EQ(Control::fromRef(child)->parent, label);
  }
  // fromRef answers null for a reference whose control has been freed, which is how the test sees
  // the release without touching the object.
  EXPECT_EQ(Control::fromRef(label), nullptr);
  EXPECT_EQ(Control::fromRef(child), nullptr);
}

namespace {

// The program's resource loader: knows one picture, handed out in a block
// the library frees afterwards.
intptr_t WINAPI pictureLoader(const char* name, int* freeIt) {
  // Answering 0 says the name is unknown; no block is made and the free flag is left as it was.
  if (std::string(name) != "red") return 0;
  const std::vector<uint8_t> file = bitmapFile(0, 0, 255);
  // Eight bytes of header, the words 1 and the byte count, go before the picture. The address
  // handed out is that of the picture itself, so freeing the block means stepping back by 8.
  auto* block = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, 8 + file.size()));
  const uint32_t words[2] = {1, static_cast<uint32_t>(file.size())};
  std::memcpy(block, words, 8);
  std::memcpy(block + 8, file.data(), file.size());
  *freeIt = 1;
  return reinterpret_cast<intptr_t>(block + 8);
}

}  // namespace

TEST(Attributes, PicturesComeThroughTheProgramsResourceLoader) {
  // -1 asks for the current loader without replacing it; the answer is kept to be put back at the
  // end.
  const intptr_t before = helper::call(helper::Ordinal::SetResourceLoader, {-1});
  ASSERT_EQ(helper::call(helper::Ordinal::SetResourceLoader, {helper::arg(&pictureLoader)}), 1);
  EXPECT_EQ(helper::call(helper::Ordinal::SetResourceLoader, {-1}), helper::arg(&pictureLoader));
  core_test::TestHost host;
  // The part after the prefix is the name the loader is asked for. "red" yields the bitmap; "blue"
  // yields 0, and the second box is still made, just without a picture.
  const ControlRef known = makeFrom(host, "ImageBox", "Rect,ID,Picture", "0,0,20,20,!,1,!,@USER:red");
  const ControlRef unknown = makeFrom(host, "ImageBox", "Rect,ID,Picture", "0,0,20,20,!,2,!,@user:blue");
  ASSERT_TRUE(known && unknown);
  EXPECT_NE(controlAs<ImageBox>(known)->pictureHandle.get(), nullptr);
  EXPECT_EQ(controlAs<ImageBox>(unknown)->pictureHandle.get(), nullptr);
  // The loader is shared by the whole program, so the test must not leave its own in place.
  helper::call(helper::Ordinal::SetResourceLoader, {before});
}
