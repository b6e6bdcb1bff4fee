// The subcommands of the command line; each returns the process's exit code.
#pragma once

int RunCommand(int argc, char** argv);
int SampleCommand(int argc, char** argv);
int AnalyzeCommand(int argc, char** argv);
int BatchCommand(int argc, char** argv);
int CollectCommand(int argc, char** argv);
