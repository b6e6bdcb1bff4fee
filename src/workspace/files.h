// Writing and reading whole files without leaving half-written ones behind.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to a temporary file beside path and renames it over path, so a failure never
// leaves a truncated file. An existing path that is not writable is refused.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// The current working directory, or "" when it cannot be read.
std::string CurrentDirectory();
// Changes the working directory; false when that fails (an empty path always fails).
bool ChangeDirectory(const std::string& path);
