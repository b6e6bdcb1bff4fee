#include "workspace/buttons.h"

std::vector<Button> DetectButtons() { return {}; }
