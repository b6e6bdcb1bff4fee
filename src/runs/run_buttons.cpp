#include "workspace/buttons.h"

std::vector<Button> RunButtons() { return {}; }
