// One table maps each button label to its command: the window's buttons, `press LABEL` and
// the tests all go through it.
#pragma once

#include <string_view>
#include <vector>

struct Workspace;

using Command = void (*)(Workspace&);

struct Button {
  std::string_view label;  // without '&'; the Tracing group's share labels and carry its name
  Command command;
};

// The workspace's own buttons; runs/buttons.h gathers every folder's into the window's table.
std::vector<Button> WorkspaceButtons();
