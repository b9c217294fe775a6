// Start-up, class registry, objects, hash tables and window styles.
#include "helper/Exports.h"

extern "C" {
VZ_EXPORT intptr_t vz_initialize(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                 intptr_t, intptr_t, intptr_t, intptr_t) {
  return 0;
}
VZ_EXPORT intptr_t vz_registerClass(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_createObject(intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_destroyObject(intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_createHashTable(intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_destroyHashTable(intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_hashTableSet(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_hashTableGet(intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_setExtraData(intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_addWindowStyle(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_removeWindowStyle(intptr_t, intptr_t, intptr_t) { return 0; }
VZ_EXPORT intptr_t vz_hasWindowStyle(intptr_t, intptr_t, intptr_t) { return 0; }
}
