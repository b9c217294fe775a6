// Ordinal 9: draws text for controls whose text-rendering hint is ClearType.
#include "helper/Exports.h"

extern "C" {
VZ_EXPORT intptr_t vz_drawClearTypeText(intptr_t /*graphics*/, intptr_t /*text*/, intptr_t /*left*/, intptr_t /*top*/,
                                        intptr_t /*width*/, intptr_t /*height*/, intptr_t /*font*/,
                                        intptr_t /*argb*/, intptr_t /*format*/) {
  return 0;
}
}
