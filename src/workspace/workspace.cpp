/*
 * Sets up the workspace and holds small helpers that its users share: a millisecond clock, the
 * frame stride for a clip's rate, status and box texts, and printf-style formatting. Construction
 * only fills in the registry's defaults, while InitializeWorkspace also resets the flags, paths
 * and open media, and reports through the attached front end. It therefore has to run after a
 * front end is attached if its messages are to be seen.
 */
#include "workspace/workspace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "workspace/media.h"
#include "workspace/rendering.h"
#include "workspace/files.h"
#include "workspace/parameters.h"

uint32_t timeGetTime() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int StrideForRate(double framesPerSecond) {
  // Written as a negation so that NaN, which fails every comparison, also gives 1.
  if (!(framesPerSecond > 0)) return 1;
  // The cap keeps lround within range even for an infinite rate. 59.94 gives 2; 10 gives 0.33,
  // which rounds to 0 and is raised to 1.
  const double k = double(std::lround(std::min(framesPerSecond / double(kDefaultFrameRate), 1e9)));
  return k < 1 ? 1 : k > kMaxFrameStride ? kMaxFrameStride : int(k);
}

Workspace::Workspace() { SetDefaults(*this); }
Workspace::~Workspace() = default;

void Workspace::StatusText(const std::string& text) {
  m_strStatus = text;
  ui->SetStatus(0, m_strStatus);
}

BoxAnswer Workspace::Message(const std::string& text, BoxIcon icon, BoxButtons buttons) {
  return ui->MessageBox(text, icon, buttons, "Zelvaro");
}

void InitializeWorkspace(Workspace& ws) {
  // Flags of the window's state.
  ws.m_bPlaying = ws.m_bViewerShown = ws.m_bVideoOpen = ws.m_bAmendMode = false;
  ws.m_bManualMode = ws.m_bResultDrawn = ws.m_bShowingResult = ws.m_bFileDropped = false;
  ws.m_bStepFailed = ws.m_bPreviousValid = false;
  // (The start-up checks and the screen handles belong to the desktop front end.)
  ws.m_nWidth = ws.m_nHeight = 0;
  ws.m_pMedia.reset();
  ws.m_szStartDir = CurrentDirectory();
  if (ws.m_szStartDir.empty()) ws.Message("Error getting working directory!");
  SetDefaults(ws);
  ws.m_szVideoFile.clear();
  ws.m_nMarkerThickness = 2;
  ws.m_nFrameNumber = 0;
  ws.m_strInfo = "<press display in tracing menu>";
  ws.m_strFrameRateOrigin = "default";
  ws.m_bFrameStrideSet = false;
  ws.m_flightTiming = FlightTiming{};
  ws.m_settingOrigins.clear();
  ws.m_strFittedClip.clear();
  ws.UpdateData(false);
  ws.Status(0, "Ready");
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up an argument list, so the first pass gets a copy and the second the original.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}
