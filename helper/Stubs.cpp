// Ordinals whose services are not provided yet: each answers 0.
#include "helper/Exports.h"

extern "C" {
// The parameters are unnamed because none is read: nothing is bound, made or kept for the caller,
// no memory is written through the values passed, and the answer 0 does not depend on them.
VZ_EXPORT intptr_t vz_bindObject(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_unbindObject(intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_makeMethodThunk(intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_animateWindow(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                    intptr_t, intptr_t, intptr_t) {
  return 0;
}
VZ_EXPORT intptr_t vz_setBlurBehind(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_imageFromHandle(intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_imageFromHandleAlt(intptr_t) { return 0; }
}
