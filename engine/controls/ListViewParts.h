#pragma once
// What the parts of the list view share beyond ListView.h.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/core/ControlRef.h"

namespace engine {

// The class's message handler (ListView.cpp).
LRESULT listViewHandleMessage(HWND, ControlRef, UINT, WPARAM, LPARAM) noexcept;

struct ListView;

// Held over an operation that may change the selection or the current row:
// when it ends, listening screen readers are told what changed
// (ListViewAccessible.cpp). The list may be gone by then.
class ListSelectionReport {
 public:
  explicit ListSelectionReport(const ListView& list) noexcept;
  ~ListSelectionReport();
  ListSelectionReport(const ListSelectionReport&) = delete;
  ListSelectionReport& operator=(const ListSelectionReport&) = delete;

 private:
  ControlRef list_;
  bool listening_ = false;
  std::vector<int32_t> before_;
  int32_t current_ = 0;
};

}  // namespace engine
