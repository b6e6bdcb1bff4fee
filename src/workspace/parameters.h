// One registry of the workspace's members by name, for `set`, `--set`, `print` and the dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workspace/workspace.h"

enum class ParameterKind { Int, Float, Bool, String, Status };

struct ParameterInfo {
  std::string_view name;
  ParameterKind kind;
  bool settable;  // false: read-only state that `print` shows
};

const std::vector<ParameterInfo>& Parameters();
const ParameterInfo* FindParameter(std::string_view name);

// Parses value for the member (integers in decimal, floats as written, flags 0/1/true/false)
// and stores it. False, with a reason, for an unknown or read-only name or a bad value.
bool SetParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error);
// The member's value as text (floats with enough digits to read back the same bits).
bool GetParameter(const Workspace& ws, std::string_view name, std::string* value);
