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

// Each subsystem lists its own buttons.
std::vector<Button> WorkspaceButtons();
std::vector<Button> VideoButtons();
std::vector<Button> DetectButtons();
std::vector<Button> TraceButtons();
std::vector<Button> RunButtons();
std::vector<Button> ConfigButtons();

// Every button of the window; null for an unknown label.
const Button* FindButton(std::string_view label);
const std::vector<Button>& AllButtons();
