/*
 * Connects class names with the functions that make their prototypes, and counts the result. A
 * table of names and factories is walked first, then Edit is installed by its own routine, and the
 * two colour buttons are added with their type numbers. The table's factories replace those of
 * classes known by name, while the colour buttons bring a new name and number.
 */
#include "engine/controls/ControlClasses.h"

#include "engine/controls/Button.h"
#include "engine/controls/ComboBox.h"
#include "engine/controls/Edit.h"
#include "engine/controls/ImageBox.h"
#include "engine/controls/ImageButton.h"
#include "engine/controls/Label.h"
#include "engine/controls/ListView.h"
#include "engine/controls/Progress.h"
#include "engine/controls/RoundButton.h"
#include "engine/controls/ScrollBar.h"
#include "engine/core/ControlClassRegistry.h"

namespace engine {

int installControlClasses() noexcept {
  const struct {
    const char* name;
    PrototypeFactory factory;
  } classes[] = {
      {"Label", &makeLabelPrototype},
      {"Link", &makeLinkPrototype},
      {"Button", &makeButtonPrototype},
      {"CheckButton", &makeCheckButtonPrototype},
      {"RadioButton", &makeRadioButtonPrototype},
      {"ImageButton", &makeImageButtonPrototype},
      {"ThunderButton", &makeThunderButtonPrototype},
      {"ImageListButton", &makeImageListButtonPrototype},
      {"ImageBox", &makeImageBoxPrototype},
      {"Progress", &makeProgressPrototype},
      {"GroupBox", &makeGroupBoxPrototype},
      {"Page", &makePagePrototype},
      {"ScrollBar", &makeScrollBarPrototype},
      {"ListBox", &makeListViewPrototype},
      {"ComboBox", &makeComboBoxPrototype},
  };
  int installed = 0;
  for (const auto& entry : classes) installed += setPrototypeFactory(entry.name, entry.factory);
  installEditClass();
  // The colour buttons are not among the seventeen: they are added as a
  // program adds its own classes, by name, so that descriptions make them.
  installed += addControlClass("RoundButton", number(TypeNumber::RoundButton), &makeRoundButtonPrototype);
  installed += addControlClass("RoundButton2", number(TypeNumber::RoundButton2), &makeRoundButton2Prototype);
  // Edit's installer adds nothing to the sum, so it is counted here. When each other call yields
  // 1, the answer is 15 + 2 + 1 = 18.
  return installed + 1;
}

}  // namespace engine
