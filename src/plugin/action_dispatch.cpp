#include "plugin/action_dispatch.h"

void DispatchAction(const ActionEvent* event) {
  // The commands are attached here once they exist; until then no action
  // starts anything.
  (void)event;
}
