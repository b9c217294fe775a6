#pragma once
// Installs the prototype factories of this layer's registered classes
// (Label, Link, Button, CheckButton, RadioButton, ImageButton, ThunderButton,
// ImageListButton, ImageBox, Progress, GroupBox, Page, ScrollBar, ListBox,
// ComboBox, Edit) and adds the colour buttons RoundButton and RoundButton2
// as classes of their own. The program calls it before initEngine registers
// the classes.
namespace engine {

// The number of classes whose factory was installed or that were added.
int installControlClasses() noexcept;

}  // namespace engine
