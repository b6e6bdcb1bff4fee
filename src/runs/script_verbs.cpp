#include "runs/script_verbs.h"

#include <vector>

#include "detect/detect.h"

static const std::vector<ScriptVerb>& Verbs() {
  static const std::vector<ScriptVerb> verbs = {
      // `pass analysis` / `pass fine-tune`: one whole pass as the automatic run makes it.
      {"pass", 1,
       [](const std::vector<std::string>& w, std::string* error) {
         if (w[1] == "analysis" || w[1] == "fine-tune") return true;
         *error = "pass takes analysis or fine-tune, not " + w[1];
         return false;
       },
       [](Workspace& ws, const std::vector<std::string>& w, std::string* error) {
         return RunPass(ws, w[1] == "fine-tune", error);
       }},
  };
  return verbs;
}

const ScriptVerb* FindScriptVerb(std::string_view name) {
  for (const ScriptVerb& v : Verbs())
    if (v.name == name) return &v;
  return nullptr;
}
