#pragma once
// What the in-process wizard tests share about the sliding pages.
#include "engine/core/Control.h"
#include "engine/services/Animation.h"

namespace wizard_test {

// A page's left edge in the window; far off when the page is gone.
inline int leftOf(engine::ControlRef ref) {
  const engine::Control* c = engine::Control::fromRef(ref);
  return c ? c->x : -99999;
}

// Serves the window until the page has not moved for a while (a slide's
// steps are paced by its callbacks, so a loaded machine stretches it).
inline void pumpUntilStill(engine::ControlRef page) {
  int last = leftOf(page);
  int still = 0;
  for (int i = 0; i < 500 && still < 30; ++i) {
    engine::waitWithMessages(10000);
    const int now = leftOf(page);
    still = now == last ? still + 1 : 0;
    last = now;
  }
}

}  // namespace wizard_test
