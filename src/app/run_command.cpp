#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/cli.h"
#include "app/headless.h"
#include "app/script.h"
#include "workspace/workspace.h"

int RunCommand(int argc, char** argv) {
  // "run -- SCRIPT" names a script that starts with '-' (also one called "-").
  const bool optionsEnded = argc == 3 && std::string(argv[1]) == "--";
  if (optionsEnded) {
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::cerr << "usage: zelvaro run SCRIPT|-\n";
    return 2;
  }
  const std::string path = argv[1];
  std::string text;
  if (path == "-" && !optionsEnded) {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "zelvaro: cannot read the script " << path << '\n';
      return 2;
    }
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
  }
  HeadlessFrontend frontend;
  frontend.echoStatus = true;  // the status bar's texts, as the window would show them
  Workspace ws;
  ws.ui = &frontend;
  InitializeWorkspace(ws);
  return RunScriptText(ws, text, std::cout, std::cerr);
}
