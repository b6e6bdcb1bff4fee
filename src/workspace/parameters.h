// One registry of the workspace's members by name, for `set`, `--set`, `print` and the dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workspace/workspace.h"

enum class ParameterKind { Int, Float, Bool, String, Status };

// A settable member's default: what a new workspace and InitializeWorkspace give it.
struct ParameterDefault {
  double number = 0;           // an Int's, a Float's (exactly the float written) or a Bool's (0 or 1)
  std::string_view text = "";  // a String's
};

struct ParameterInfo {
  std::string_view name;
  ParameterKind kind;
  bool settable;  // false: read-only state that `print` shows
  ParameterDefault initial = {};
  // The label beside the member's control in the window or the configuration sheet ("" when
  // it has none), and what the member means, in one line.
  std::string_view label = "";
  std::string_view meaning = "";
  // For a number: the values `set` accepts, inclusive (both 0: any value that parses); with
  // aboveLowest, lowest itself is refused.
  double lowest = 0, highest = 0;
  bool aboveLowest = false;
  // The range of the window's up-down control beside the member (both 0: none). It bounds only
  // what the arrows produce: a typed value is taken as typed.
  int spinLowest = 0, spinHighest = 0;

  bool HasRange() const { return lowest != 0 || highest != 0; }
};

const std::vector<ParameterInfo>& Parameters();
const ParameterInfo* FindParameter(std::string_view name);

// Every settable member to its default.
void SetDefaults(Workspace& ws);
// The default as GetParameter would give it back ("" for a read-only member).
std::string DefaultText(const ParameterInfo& info);

// What a person calls a member of the region's or a mark's record: "Search region, top edge"
// for m_fSearchRegion.fTop; "" for any other name (the records' members have no label).
std::string RecordEdgeName(std::string_view name);

// The range as the help shows it: "3 to 1000", "above 0 to 20", "0 or 1", "any".
std::string RangeText(const ParameterInfo& info);

// Whether the workspace's parameters are ones an analysis can use: every number within its
// range (a value set through the window is taken as typed, so it is checked here too), and the
// three position records ordered (fBottom <= fTop, fLeft <= fRight). False with the reason.
bool CheckParameters(const Workspace& ws, std::string* error);

// Parses value for the member (integers in decimal, floats as written, flags 0/1/true/false)
// and stores it. False, with a reason, for an unknown or read-only name or a bad value.
bool SetParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error);
// Whether the user set the member (`set`, `--set`, the configuration sheet).
bool SetByUser(const Workspace& ws, std::string_view name);
// A value the fit chose, parsed and checked as `set` does and recorded as "fitted"; false,
// changing nothing, when the user set the member or the value is refused.
bool FitParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error = nullptr);
// The settings fitted to a clip go back to their defaults, and the stride to the rate's (those
// the user set stay): a fit belongs to the clip it looked at. The names it reset.
std::vector<std::string> ForgetFittedSettings(Workspace& ws);

// A setting whose value is not the default's, with where it came from: "set", "fitted", or
// "clip" (the stride the clip's declared rate gives).
struct SettingChange {
  std::string name, value, origin;
};
std::vector<SettingChange> SettingsChanged(const Workspace& ws);

// The member's value as text (floats with enough digits to read back the same bits).
bool GetParameter(const Workspace& ws, std::string_view name, std::string* value);
