// What `zelvaro SUBCOMMAND --help` prints.
#pragma once

#include <string>

// The --set names with their defaults, ranges and meanings, from the parameter registry.
std::string SetNamesHelp();
// The version, as --version and the window's caption give it.
const char* ZelvaroVersion();
