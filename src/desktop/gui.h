// The desktop front end's one entry: the command line starts the window through it and calls
// nothing else of the desktop.
#pragma once

// `zelvaro gui`: the window; argv[1], when given, is a video opened as if it had been dropped
// on the window.
int GuiCommand(int argc, char** argv);
// Whether a display to open windows on is set.
bool DisplayAvailable();
