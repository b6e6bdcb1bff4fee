// Writing and reading whole files without leaving half-written ones behind.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to a temporary file beside path (".NAME.tmp" and a number no other writer holds)
// and renames it over path, so a failure never leaves a truncated file; a failed write removes
// its temporary. An existing path that is not writable is refused.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Whether a file name is one of WriteFileAtomically's temporaries for the file `name`.
bool IsTemporaryOf(std::string_view entry, std::string_view name);

// Removes the temporaries being written at this moment; safe to call from a signal handler,
// for a process that is about to end by a signal.
void RemovePendingTemporaries();

// The current working directory, or "" when it cannot be read.
std::string CurrentDirectory();
// Changes the working directory; false when that fails (an empty path always fails).
bool ChangeDirectory(const std::string& path);

// A file's path as text that names it exactly, for a UTF-8 document: its valid UTF-8 as it is,
// a backslash doubled, and every other byte as \xHH (two lowercase hex digits). Reading the
// text back, "\\" is a backslash and "\xHH" the byte HH.
std::string EscapedPath(std::string_view bytes);
