#include "workspace/buttons.h"

std::vector<Button> TraceButtons() { return {}; }
