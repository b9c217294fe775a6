/*
 * Lays out the describable controls group by group at fixed pixel positions, each group under a
 * grey caption. Builder does the shared work: it stores each object in `made` and hands the
 * pointer back, null included, so a control that could not be made is skipped and the rest still
 * appear. States such as checked or disabled are set after creation. Some places in the rows stay
 * free, and the full gallery fills them with looks painted by hand.
 */
#include "gallery/Sheet.h"

#include "engine/controls/Progress.h"
#include "engine/controls/ScrollBar.h"

namespace gallery {

using namespace engine;

void buildSheet(intptr_t window, std::vector<Control*>& made) noexcept {
  Builder b{window, &made};
  b.whiteSheet();
  // Reused for all the captions: label() takes its arguments by value and writes the text into its
  // own copy.
  LabelArgs caption;
  caption.textColor = 0xFF808080;
  b.label(16, 8, 200, 20, "标签与链接 Labels and links", caption);
  b.label(16, 30, 120, 24, "普通标签 Label");
  LabelArgs glow;
  glow.textEffect = 3;
  glow.textColor = 0xFF0060C0;
  b.label(140, 30, 120, 24, "发光文字 Glow", glow);
  LabelArgs framed;
  framed.gradientMode = 1;
  framed.gradientFrom = 0xFFE8F4FF;
  framed.gradientTo = 0xFFB8DCF8;
  framed.borderStyle = 0xFF3C8CD8;
  framed.alignment = 1;
  b.label(266, 30, 130, 24, "渐变背景 Gradient", framed);
  LabelArgs wrapped;
  wrapped.multiLine = 1;
  wrapped.borderStyle = 1;
  b.label(402, 8, 140, 50, "多行文字会自动换行 Multi-line text wraps", wrapped);
  // Made by hand, because Builder::label creates plain labels only.
  if (Link* link = b.keep(newLink())) {
    LabelArgs args;
    args.text = "用户许可协议";
    args.textColor = 0xFF00AFF9;
    link->create(window, 550, 30, 82, 24, args);
  }

  b.label(16, 62, 200, 20, "按钮 Buttons", caption);
  b.button(newButton(), 16, 84, 90, 30, "正常(&N)");
  // The row has a pitch of 100 pixels; the places at 116, 216 and 416 are left for the gallery's
  // hover, pressed and focus buttons.
  if (Button* d = b.button(newButton(), 316, 84, 90, 30, "禁用 Disabled")) d->disabled(1);

  b.label(16, 122, 200, 20, "复选与单选 Check and radio", caption);
  b.button(newCheckButton(), 16, 144, 86, 22, "未选中");
  if (CheckButton* c = b.button(newCheckButton(), 106, 144, 86, 22, "已选中")) c->checked(1);
  // Skips the place at 196, where the gallery puts its hovered check box.
  if (CheckButton* c = b.button(newCheckButton(), 286, 144, 86, 22, "禁用")) c->disabled(1);
  for (int i = 0; i < 3; ++i) {
    // The three stand at x = 380, 470 and 560: the first is selected, the last disabled.
    RadioButton* r = b.button(newRadioButton(), 380 + i * 90, 144, 86, 22, i == 2 ? "禁用" : "单选项");
    if (!r) continue;
    if (i == 0) r->select();
    if (i == 2) r->disabled(1);
    r->redraw();
  }

  b.label(16, 368, 300, 20, "进度条与分组框 Progress and group box", caption);
  const int positions[] = {0, 40};
  for (int i = 0; i < 2; ++i) {
    Progress* p = b.keep(newProgress());
    ProgressArgs args;
    args.position = positions[i];
    args.barColorFrom = 0xFF00AFF9;
    args.barColorTo = 0xFF2BBDFA;
    args.cornerRadius = 0;
    // The bars lie at y = 392 and 412; the gallery adds a full one at 432.
    if (p) p->create(window, 16, 392 + i * 20, 200, 14, args);
  }
  Progress* vertical = b.keep(newProgress());
  ProgressArgs upright;
  upright.position = 70;
  upright.vertical = 1;
  upright.barColorFrom = 0xFF50B050;
  upright.cornerRadius = 0;
  if (vertical) vertical->create(window, 226, 390, 16, 56, upright);

  GroupBox* group = b.keep(newGroupBox());
  GroupBoxArgs groupArgs;
  groupArgs.title = "分组框 GroupBox";
  groupArgs.cornerRadius = 8;
  groupArgs.fillColor = 0x10008CD6;
  if (group) group->create(window, 256, 380, 180, 80, groupArgs);
  Page* page = b.keep(newPage());
  // The page goes inside the group box, or straight into the window when there is no group object.
  // Its 160 x 44 pixels at 10, 26 fit the 180 x 80 box. The label is made only once the page
  // exists, since it needs the page's reference as its parent.
  if (page && page->create(group ? group->ref : window, 10, 26, 160, 44)) {
    Label* inside = b.keep(newLabel());
    LabelArgs args;
    args.text = "页面中的标签 In a page";
    if (inside) inside->create(page->ref, 0, 0, 160, 24, args);
  }

  b.label(452, 288, 200, 20, "滚动条 Scroll bars", caption);
  ScrollBar* horizontal = b.keep(newScrollBar());
  ScrollBarArgs barArgs;
  barArgs.pageSize = 20;
  // The position is set only on a bar whose creation succeeded.
  if (horizontal && horizontal->create(window, 452, 312, 240, 14, barArgs)) horizontal->position(30);
  ScrollBar* upright2 = b.keep(newScrollBar());
  ScrollBarArgs verticalArgs;
  verticalArgs.orientation = 2;
  verticalArgs.pageSize = 30;
  if (upright2) upright2->create(window, 676, 360, 14, 120, verticalArgs);
}

}  // namespace gallery
