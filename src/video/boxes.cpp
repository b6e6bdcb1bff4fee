// The two boxes that report failed platform calls.
#include <cstdarg>
#include <cstdio>

#include "video/status_codes.h"
#include "video/video.h"

namespace {
// Cutting a text at a byte limit must not leave half of a UTF-8 character behind.
void TrimPartialCharacter(std::string& text) {
  size_t end = text.size();
  size_t start = end;
  while (start > 0 && (uint8_t(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return;
  const uint8_t lead = uint8_t(text[start - 1]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (end - (start - 1) < length) text.resize(start - 1);
}
// The first failure since the open began is the innermost one: the one line the command line
// gives instead of the boxes.
void NoteFailure(Workspace& ws, const std::string& text) {
  if (!ws.m_strOpenFailure.empty()) return;
  std::string line;
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  ws.m_strOpenFailure = line.empty() ? "unknown error" : line;
}

}  // namespace

HRESULT ShowFailedCommand(Workspace& ws, HRESULT code, const std::string& command) {
  HRESULT shown = code;
  if (((uint32_t(code) >> 16) & 0x1FFFu) == 8) shown = HRESULT(uint32_t(code) & 0xFFFFu);
  std::string detail = StatusCodeMessage(shown);
  // The fallback ends with a line break like every system text, so "Command:" keeps its line.
  if (detail.empty()) detail = "Unknown error.\r\n";
  NoteFailure(ws, detail);
  ws.Message(Format("Failed Command!\r\n\r\nHResult:\t\t0x%.4X\r\nDetail:\t\t%sCommand:\t%s", uint32_t(shown),
                    detail.c_str(), command.c_str()));
  // The caller gets the code it passed: a shortened code could read as success.
  return code;
}

void ShowErrorMessage(Workspace& ws, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return;
  std::string text(buffer);
  if (size_t(length) >= sizeof buffer) TrimPartialCharacter(text);
  NoteFailure(ws, text.substr(0, text.find("\r\n\r\n")));
  ws.Message(text, BoxIcon::Error);
}
