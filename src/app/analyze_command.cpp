#include <iostream>

#include "app/cli.h"

// The whole automatic run comes with the runs.
int AnalyzeCommand(int, char**) {
  std::cerr << "zelvaro: analyze is not available in this build\n";
  return 1;
}
