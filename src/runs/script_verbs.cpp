#include "runs/script_verbs.h"

#include <vector>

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

}  // namespace

static const std::vector<ScriptVerb>& Verbs() {
  static const std::vector<ScriptVerb> verbs = {
      {"open", 1, nullptr, RunOpen},
  };
  return verbs;
}

const ScriptVerb* FindScriptVerb(std::string_view name) {
  for (const ScriptVerb& v : Verbs())
    if (v.name == name) return &v;
  return nullptr;
}
