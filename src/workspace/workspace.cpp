#include "workspace/workspace.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "video/media.h"
#include "viewer/rendering.h"
#include "workspace/files.h"

PositionRect DefaultPitcherMark() {
  return {0.62f, std::bit_cast<float>(0x3DCCCCD0u), 0.25f, 0.25f};
}
PositionRect DefaultCatcherMark() {
  return {0.64f, std::bit_cast<float>(0x3EB33334u), 0.65f, 0.65f};
}
PositionRect DefaultSearchRegion() { return {0.8f, 0.3f, 0.28f, 0.75f}; }

uint32_t timeGetTime() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int StrideForRate(double framesPerSecond) {
  if (!(framesPerSecond > 0)) return 1;
  const double k = double(std::lround(std::min(framesPerSecond / double(kDefaultFrameRate), 1e9)));
  return k < 1 ? 1 : k > kMaxFrameStride ? kMaxFrameStride : int(k);
}

Workspace::Workspace() = default;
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
  ws.m_fPitcherMark = DefaultPitcherMark();
  ws.m_fCatcherMark = DefaultCatcherMark();
  ws.m_fSearchRegion = DefaultSearchRegion();
  ws.m_szVideoFile.clear();
  ws.m_nSearchWindowSize = 14;
  ws.m_nMarkerThickness = 2;
  ws.m_fBallWindowRatio = 0.2f;
  ws.m_fWidthHeightRatio = 1.5f;
  ws.m_nColorDiffThreshold = 35;
  ws.m_nCompareThreshold = 30;
  ws.m_nDifferenceThreshold = 50;
  ws.m_nIntensityThreshold = 150;
  ws.m_nFrameNumber = 0;
  ws.m_nSEWidth = ws.m_nSEHeight = 4;
  ws.m_nScale = 80;
  ws.m_bAnalyzeContinuously = ws.m_bFineTune = false;
  ws.m_strFilterSource = ws.m_strPrimary = ws.m_strSecondary = "Candidate Map";
  ws.m_strInfo = "<press display in tracing menu>";
  ws.m_strTraceSource = "Candidate Information";
  ws.m_fFrameRate = kDefaultFrameRate;
  ws.m_nFrameStride = 1;
  ws.m_strFrameRateOrigin = "default";
  ws.m_bFrameStrideSet = false;
  ws.m_bRefinePositions = false;
  ws.m_fMotionScale = 1.0f;
  ws.m_settingOrigins.clear();
  ws.UpdateData(false);
  ws.Status(0, "Ready");
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}
