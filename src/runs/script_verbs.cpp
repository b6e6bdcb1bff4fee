#include "runs/script_verbs.h"

#include <vector>

#include "detect/detect.h"
#include "video/video.h"
#include "workspace/workspace.h"

namespace {

// `open PATH`: Browse with that file chosen, as a file dropped on the window is.
bool RunOpen(Workspace& ws, const std::vector<std::string>& words, std::string* error) {
  ws.m_szVideoFile = words[1];
  ws.m_bFileDropped = true;
  Browse(ws);
  if (ws.m_bVideoOpen) return true;
  *error = "cannot open the video " + words[1];
  return false;
}

bool CheckPass(const std::vector<std::string>& w, std::string* error) {
  if (w[1] == "analysis" || w[1] == "fine-tune") return true;
  *error = "pass takes analysis or fine-tune, not " + w[1];
  return false;
}

// `pass analysis` / `pass fine-tune`: one whole pass as the automatic run makes it.
bool RunPassVerb(Workspace& ws, const std::vector<std::string>& w, std::string* error) {
  return RunPass(ws, w[1] == "fine-tune", error);
}

}  // namespace

static const std::vector<ScriptVerb>& Verbs() {
  static const std::vector<ScriptVerb> verbs = {
      {"open", 1, nullptr, RunOpen},
      {"pass", 1, CheckPass, RunPassVerb},
  };
  return verbs;
}

const ScriptVerb* FindScriptVerb(std::string_view name) {
  for (const ScriptVerb& v : Verbs())
    if (v.name == name) return &v;
  return nullptr;
}
