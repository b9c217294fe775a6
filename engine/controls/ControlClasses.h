#pragma once
// Installs the prototype factories of this layer's registered classes
// (Label, Link, Button, CheckButton, RadioButton, ImageButton, ThunderButton,
// ImageListButton, ImageBox, Progress, GroupBox, Page, ScrollBar). The
// program calls it before initEngine registers the classes.
namespace engine {

// The number of classes whose factory was installed.
int installControlClasses() noexcept;

}  // namespace engine
