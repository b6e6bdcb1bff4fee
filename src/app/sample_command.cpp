#include <iostream>

#include "app/cli.h"

// The sample clip writer comes with the video source.
int SampleCommand(int, char**) {
  std::cerr << "zelvaro: sample is not available in this build\n";
  return 1;
}
