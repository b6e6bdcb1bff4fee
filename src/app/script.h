// `zelvaro run`: workspace commands from a script, one per line.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct Workspace;

struct ScriptLine {
  int number = 0;  // 1-based line in the script
  std::vector<std::string> words;
};

// Splits a script into lines of words: '#' starts a comment, double quotes group words with
// spaces (\" and \\ inside them). False with "line N: ..." in error on a syntax error, an
// unknown verb or name, or a wrong number of arguments; nothing has run then.
bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, std::string* error);

// Runs parsed lines in order and stops at the first failing one. 0 when all succeeded, 1
// otherwise (the reason is on err). `print` writes to out.
int RunScript(Workspace& ws, const std::vector<ScriptLine>& lines, std::ostream& out, std::ostream& err);

// The whole command: 0 ok, 1 a command failed, 2 the script is malformed or unreadable.
int RunScriptText(Workspace& ws, std::string_view text, std::ostream& out, std::ostream& err);
