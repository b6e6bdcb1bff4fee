// `zelvaro batch`: many clips, several at once, one row per pitch.
#include "app/cli.h"

int BatchCommand(int, char**) { return 2; }
