/*
 * Joins the subsystems' button lists into one table and looks buttons up by label.
 */
#include "runs/buttons.h"

const std::vector<Button>& AllButtons() {
  // Built once, on the first call, so pointers from FindButton stay valid.
  static const std::vector<Button> all = [] {
    std::vector<Button> list;
    for (auto group : {WorkspaceButtons(), VideoButtons(), DetectButtons(), TraceButtons(), RunButtons(),
                       ConfigButtons()})
      list.insert(list.end(), group.begin(), group.end());
    return list;
  }();
  return all;
}

const Button* FindButton(std::string_view label) {
  for (const Button& b : AllButtons())
    if (b.label == label) return &b;
  return nullptr;
}
