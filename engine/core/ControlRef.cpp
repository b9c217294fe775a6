#include "engine/core/ControlRef.h"

#include <windows.h>

#include <unordered_map>

namespace engine {
namespace {

// Readers are every thread that reads a control's fields; writers are the
// window's thread creating and destroying controls. The lock only protects
// the table itself.
struct LiveRefs {
  SRWLOCK lock = SRWLOCK_INIT;
  std::unordered_map<ControlRef, RefKind> refs;
};

LiveRefs& liveRefs() noexcept {
  static LiveRefs instance;
  return instance;
}

class SharedLock {
 public:
  explicit SharedLock(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockShared(&lock_); }
  ~SharedLock() { ReleaseSRWLockShared(&lock_); }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  SRWLOCK& lock_;
};

class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK& lock) noexcept : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace

void registerLiveRef(ControlRef ref, RefKind kind) noexcept {
  if (!ref) return;
  LiveRefs& live = liveRefs();
  ExclusiveLock guard(live.lock);
  live.refs[ref] = kind;
}

void unregisterLiveRef(ControlRef ref) noexcept {
  if (!ref) return;
  LiveRefs& live = liveRefs();
  ExclusiveLock guard(live.lock);
  live.refs.erase(ref);
}

bool isLiveRef(ControlRef ref, RefKind kind) noexcept {
  if (!ref) return false;
  LiveRefs& live = liveRefs();
  SharedLock guard(live.lock);
  const auto found = live.refs.find(ref);
  return found != live.refs.end() && found->second == kind;
}

void* resolveRef(ControlRef ref, RefKind kind) noexcept {
  if (!ref) return nullptr;
  LiveRefs& live = liveRefs();
  // Read under the lock: an object leaves the table before its memory goes.
  SharedLock guard(live.lock);
  const auto found = live.refs.find(ref);
  if (found == live.refs.end() || found->second != kind) return nullptr;
  return *reinterpret_cast<void* const*>(ref);
}

size_t liveRefCount() noexcept {
  LiveRefs& live = liveRefs();
  SharedLock guard(live.lock);
  return live.refs.size();
}

}  // namespace engine
