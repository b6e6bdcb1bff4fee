// Script verbs that drive the video and the passes (`open`, `pass`), kept beside the runs so
// the script reader does not need to know them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Workspace;

struct ScriptVerb {
  std::string_view name;
  size_t arguments;
  bool (*check)(const std::vector<std::string>& words, std::string* error);  // may be null
  bool (*run)(Workspace& ws, const std::vector<std::string>& words, std::string* error);
};

const ScriptVerb* FindScriptVerb(std::string_view name);
