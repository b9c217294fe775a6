/*
 * Builds the page from the back forwards: first the white sheet, then grey captions with a combo
 * box under all but the topmost. The two local helpers put a new object in `made` before creating
 * its window, so the caller's list holds it whatever create does. Positions are fixed pixels on
 * the 716 x 500 sheet.
 */
#include "gallery/ComboPage.h"

#include "engine/controls/ComboBox.h"
#include "engine/controls/Label.h"
#include "gallery/Sheet.h"
#include "engine/core/ControlRef.h"

namespace gallery {

namespace {

using namespace engine;

const char* const kGames[] = {"星际竞技场", "Galaxy Drift", "暗影任务", "Arena Quest", "极速漂移",
                              "Shadow Realm", "音效实验室", "地图编辑器", "VR 射击训练", "Sky Racer"};
const char* const kFolders[] = {"C:\\Program Files (x86)\\tamilo", "D:\\Games\\tamilo", "E:\\tamilo"};

Label* caption(intptr_t window, std::vector<Control*>& made, int x, int y, int w, const char* text) noexcept {
  LabelArgs args;
  args.text = text;
  args.textColor = 0xFF808080;
  Label* l = newLabel();
  if (!l) return nullptr;
  made.push_back(l);
  l->create(window, x, y, w, 20, args);
  return l;
}

// Null means only that no object could be made; create's own result is not passed on.
ComboBox* combo(intptr_t window, std::vector<Control*>& made, int x, int y, int w, const ComboBoxArgs& args) noexcept {
  ComboBox* c = newComboBox();
  if (!c) return nullptr;
  made.push_back(c);
  c->create(window, x, y, w, 28, args);
  return c;
}

}  // namespace

void buildComboPage(intptr_t window, std::vector<Control*>& made) noexcept {
  gallery::Builder{window, &made}.whiteSheet();
  caption(window, made, 16, 8, 680, "下拉框 ComboBox: 点击打开列表，方向键、翻页键、回车、Esc 与输入首字母都可用");

  ComboBoxArgs games;
  games.itemTexts = kGames;
  games.selectedIndex = 3;
  caption(window, made, 16, 44, 200, "选择 Chosen");
  combo(window, made, 16, 66, 200, games);

  ComboBoxArgs hover;
  hover.itemTexts = kGames;
  hover.text = "悬停 Hover";
  caption(window, made, 246, 44, 200, "悬停 Hover");
  // Painted by hand, so the look shows without the pointer being over the box.
  if (ComboBox* c = combo(window, made, 246, 66, 200, hover)) c->paint(ControlState::Hover);

  ComboBoxArgs empty;
  empty.itemTexts = kGames;
  caption(window, made, 476, 44, 220, "未选择 Nothing chosen");
  combo(window, made, 476, 66, 220, empty);

  ComboBoxArgs folders;
  folders.itemTexts = kFolders;
  // The same string as the first entry of kFolders; selectedIndex keeps its default.
  folders.text = "C:\\Program Files (x86)\\tamilo";
  folders.editable = true;
  caption(window, made, 16, 120, 300, "可编辑 Editable");
  combo(window, made, 16, 142, 430, folders);

  ComboBoxArgs low;
  low.itemTexts = kGames;
  low.selectedIndex = 1;
  caption(window, made, 16, 428, 400, "窗口底部：列表向上打开 At the foot: the list opens above");
  // The box ends at 452 + 28 = 480, which leaves 20 pixels of the sheet below it for a list of ten
  // entries.
  combo(window, made, 16, 452, 200, low);
}

}  // namespace gallery
