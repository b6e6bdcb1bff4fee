// The subcommands of the command line; each returns the process's exit code.
#pragma once

int RunCommand(int argc, char** argv);
int SampleCommand(int argc, char** argv);
int AnalyzeCommand(int argc, char** argv);
// The desktop window (the desktop library's entry point); argv[1], when given, is a video
// opened as if it had been dropped on the window.
int GuiCommand(int argc, char** argv);
// Whether a display to open windows on is set.
bool DisplayAvailable();
int BatchCommand(int argc, char** argv);
int CollectCommand(int argc, char** argv);
