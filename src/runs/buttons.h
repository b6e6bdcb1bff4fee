// The window's button table: each folder lists its own buttons, and the runs, the one folder
// above them all, put the lists together.
#pragma once

#include "workspace/buttons.h"

// Each subsystem lists its own buttons.
std::vector<Button> VideoButtons();
std::vector<Button> DetectButtons();
std::vector<Button> TraceButtons();
std::vector<Button> RunButtons();
std::vector<Button> ConfigButtons();

// Every button of the window; null for an unknown label.
const Button* FindButton(std::string_view label);
const std::vector<Button>& AllButtons();
