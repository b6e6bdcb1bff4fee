#include "workspace/buttons.h"

std::vector<Button> VideoButtons() { return {}; }
