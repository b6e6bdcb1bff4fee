/*
 * Turns script text into checked lines and runs them on a workspace. RunScriptText parses
 * everything first, so a mistake in the last line stops the script before its first command.
 * ParseScript splits each line with SplitWords and tests it with CheckLine, which applies `set` to
 * a scratch workspace. RunScript then hands the lines to RunLine, which relies on those checks and
 * looks names up without testing them again.
 */
#include "app/script.h"

#include <ostream>

#include "runs/script_verbs.h"
#include "runs/buttons.h"
#include "workspace/commands.h"
#include "workspace/parameters.h"

namespace {

bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // '\r' counts as a blank, so scripts with CRLF line ends work.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // A backslash escapes just a quote or another backslash, so "C:\clips" keeps its own. A
        // path that ends in one needs it doubled, or the closing quote is taken as text.
        if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) q = line[i++];
        word += q;
      }
      if (!closed) {
        *error = "unterminated quote";
        return false;
      }
    } else {
      // Inside a bare word a quote is an ordinary character, while '#' ends the word and starts a
      // comment: a#b gives the word a.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
        word += line[i++];
    }
    // Also reached by "", which gives an empty word that counts as an argument.
    words->push_back(std::move(word));
  }
  return true;
}

bool IsSlotName(std::string_view name) {
  for (std::string_view slot : kSlotNames)
    if (slot == name) return true;
  return false;
}

// Checks a line's verb, argument count and names before anything runs; `set` lines are
// applied to scratch, the workspace as the script would leave it.
bool CheckLine(const ScriptLine& line, Workspace& scratch, std::string* error) {
  // Needs at least one word; ParseScript keeps blank lines away from here.
  const std::vector<std::string>& w = line.words;
  const std::string& verb = w[0];
  auto args = [&](size_t n) {
    if (w.size() == n + 1) return true;
    *error = verb + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments");
    return false;
  };
  if (verb == "set") {
    if (!args(2)) return false;
    return SetParameter(scratch, w[1], w[2], error);
  }
  if (verb == "print") {
    if (!args(1)) return false;
    if (FindParameter(w[1])) return true;
    *error = "unknown name " + w[1];
    return false;
  }
  if (verb == "press") {
    if (!args(1)) return false;
    if (FindButton(w[1])) return true;
    *error = "unknown button " + w[1];
    return false;
  }
  if (verb == "import" || verb == "export") {
    if (!args(2)) return false;
    TableId id;
    if (FindTable(w[1], &id)) return true;
    *error = "unknown table " + w[1];
    return false;
  }
  if (verb == "bitmap") {
    if (!args(2)) return false;
    // Tests the name alone. Whether the slot holds an image is known only when the line runs, so
    // RunLine tests that.
    if (IsSlotName(w[1])) return true;
    *error = "unknown image slot " + w[1];
    return false;
  }
  if (const ScriptVerb* extra = FindScriptVerb(verb)) {
    if (!args(extra->arguments)) return false;
    // A verb without a check function is accepted on its argument count.
    return !extra->check || extra->check(w, error);
  }
  *error = "unknown verb " + verb;
  return false;
}

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error) {
  // The values of a run of `set` lines are checked together, as analyze's --set values are,
  // once the run ends: a region may pass through an upside-down state while it is being set.
  Workspace scratch;
  InitializeWorkspace(scratch);
  int lastSet = 0;
  auto checkSets = [&] {
    std::string why;
    if (lastSet == 0 || CheckParameters(scratch, &why)) return true;
    *error = "line " + std::to_string(lastSet) + ": " + why;
    return false;
  };
  int number = 0;
  size_t start = 0;
  // With <= the stretch after a final newline, or an empty text, is handled as one blank line; the
  // break below then ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    ScriptLine line{number, {}};
    std::string why;
    if (!SplitWords(text.substr(start, end - start), &line.words, &why) ||
        (!line.words.empty() && !CheckLine(line, scratch, &why))) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    // Blank and comment lines are dropped here and don't end a run of `set` lines.
    if (!line.words.empty()) {
      if (line.words[0] == "set") {
        lastSet = number;
      } else {
        if (!checkSets()) return false;
        lastSet = 0;
      }
      lines->push_back(std::move(line));
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  // A script that ends in `set` lines still has an open run to check.
  return checkSets();
}

// Takes only lines that passed CheckLine: the word indexes and the pointers from FindButton and
// FindScriptVerb are used untested.
static bool RunLine(Workspace& ws, const ScriptLine& line, std::ostream& out, std::string* error) {
  const std::vector<std::string>& w = line.words;
  const std::string& verb = w[0];
  if (verb == "set") return SetParameter(ws, w[1], w[2], error);
  if (verb == "print") {
    std::string value;
    GetParameter(ws, w[1], &value);
    out << value << '\n';
    return true;
  }
  if (verb == "press") {
    FindButton(w[1])->command(ws);
    if (w[1] == "Tracing Display") out << ws.m_strInfo;
    return true;
  }
  if (verb == "import") {
    const int result = ImportTableFile(ws, w[1], w[2]);
    if (result == kImported) return true;
    *error = result == kFormatError ? "Error File Format!"
             : result == kOtherTable ? "The file is not for " + w[1] + "!"
                                     : "cannot read " + w[2];
    return false;
  }
  if (verb == "export") {
    // The writer gets its path through the workspace, so this has to be set before the call.
    ws.m_szTextFile = w[2];
    if (OutputTableText(ws, w[1], TextMode::Write)) return true;
    *error = "cannot write " + w[2];
    return false;
  }
  if (verb == "bitmap") {
    ImageBuffer* slot = FindSlot(ws, w[1]);
    if (!slot) {
      *error = "the slot " + w[1] + " holds no image (no video has been opened)";
      return false;
    }
    ws.m_szBitmapFile = w[2];
    if (WriteSlotBitmap(ws, *slot)) return true;
    *error = "cannot write " + w[2];
    return false;
  }
  return FindScriptVerb(verb)->run(ws, w, error);
}

// Nothing is rolled back on a failure: the commands before the failing line keep their effects.
int RunScript(Workspace& ws, const std::vector<ScriptLine>& lines, std::ostream& out, std::ostream& err) {
  for (const ScriptLine& line : lines) {
    std::string error;
    if (!RunLine(ws, line, out, &error)) {
      // Brings the values printed so far out ahead of the error message.
      out.flush();
      err << "zelvaro: line " << line.number << ": " << line.words[0] << " failed"
          << (error.empty() ? "" : ": " + error) << '\n';
      return 1;
    }
  }
  return 0;
}

int RunScriptText(Workspace& ws, std::string_view text, std::ostream& out, std::ostream& err) {
  std::vector<ScriptLine> lines;
  std::string error;
  if (!ParseScript(text, &lines, &error)) {
    err << "zelvaro: " << error << '\n';
    return 2;
  }
  return RunScript(ws, lines, out, err);
}
