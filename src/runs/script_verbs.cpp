#include "runs/script_verbs.h"

#include <vector>

static const std::vector<ScriptVerb>& Verbs() {
  static const std::vector<ScriptVerb> verbs = {};
  return verbs;
}

const ScriptVerb* FindScriptVerb(std::string_view name) {
  for (const ScriptVerb& v : Verbs())
    if (v.name == name) return &v;
  return nullptr;
}
