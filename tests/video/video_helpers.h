// Opening files the way the window does, and capturing the frame on screen.
#pragma once

#include <string>

#include "support/fixtures.h"
#include "workspace/image.h"

// Browse with the file chosen (as a dropped file): the failure boxes go to the front end.
void OpenFile(TestWorkspace& t, const std::string& path);
// The frame on screen, at the open video's size (an empty picture when nothing is open).
ImageBuffer Capture(TestWorkspace& t);
// Steps one frame at a time until a step fails; the number of frames seen, counting the one
// on screen at the start.
int CountFramesByStepping(TestWorkspace& t);
