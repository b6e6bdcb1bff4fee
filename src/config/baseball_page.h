// The Baseball page of the configuration sheet: the search window's size, its width to height
// ratio and the ball's share of it, with a preview of the window and the ball.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/position_page.h"

// The preview frame's fixed size in pixels.
inline constexpr int kPreviewWidth = 188;
inline constexpr int kPreviewHeight = 136;

// The ranges of the arrows beside the three edits (typed values are bounded only from below,
// by the repair at the next paint).
struct SpinRange {
  int low;
  int high;
};
inline constexpr SpinRange kBaseballRanges[3] = {{1, 99}, {1, 999}, {1, 100}};
// Typed values are at most this many characters, so that the preview's products stay exact.
inline constexpr int kBaseballEditLength = 9;

const std::string& BaseballHelpText();

// A dialog's integer exchange: optional blanks, an optional sign, digits, optional blanks,
// within 32 bits. False for anything else, the empty text included.
bool ParseDialogInteger(std::string_view text, int* value);

// A ratio shown as a whole percentage (to the nearest; far out of range stays in int range).
int RatioToPercent(float ratio);

struct BaseballPage {
  int m_nWindowSize = 0;          // edit 1007
  int m_nWidthHeightPercent = 0;  // edit 1008
  int m_nBallPercent = 0;         // edit 1009
  bool m_bStabilize = false;      // check box "Stabilize": the camera's shake is taken out
  std::string m_strHelp;
  bool m_bLoaded = false;  // the edits' change notifications are ignored until the values are loaded

  int& Member(int edit);  // 0, 1, 2 for 1007, 1008, 1009
  // The page's initialisation: the help text and the values from the workspace.
  void Initialize(const Workspace& ws);
  // The members as the edits show them.
  std::array<std::string, 3> Texts() const;
  // The edits into the members, in order; stops at the first text that is not a whole number,
  // which keeps its member and those after it. Returns that edit's index, or -1.
  int SaveTexts(const std::array<std::string, 3>& texts);
  // The paint handler's repair after SaveTexts: an empty edit and a member below 1 become 1.
  // True when a member changed so, and the edits must show Texts() again.
  bool Repair(const std::array<std::string, 3>& texts);
  // The members into the workspace: the size as it is, the percentages times the
  // single-precision 0.01.
  void CopyToWorkspace(Workspace& ws) const;
};

// Pixels over the preview frame, rows top-down, 4 bytes each: blue, green, red and 255 where a
// pixel was drawn (0 elsewhere).
struct PreviewCanvas {
  PixelRect frame{0, 0, kPreviewWidth, kPreviewHeight};  // in the page's coordinates
  std::vector<uint8_t> pixels;
  explicit PreviewCanvas(PixelRect rect = {0, 0, kPreviewWidth, kPreviewHeight});
  int Width() const { return frame.right - frame.left; }
  int Height() const { return frame.bottom - frame.top; }
  // The pixel at page point (x, y), which lies in the frame.
  const uint8_t* At(int x, int y) const {
    return pixels.data() + 4 * (size_t(y - frame.top) * size_t(Width()) + size_t(x - frame.left));
  }
};

// The search window S rows by trunc(S * R * 0.01) columns in red, centred on the frame, and the
// ball's N = ((S * S * R) div 100 * B) div 100 pixels in grey over it, in columns of K (the
// smallest K with K * K >= N) from the top; only what lies in the frame is drawn.
void DrawBallPreview(PreviewCanvas& canvas, int S, int R, int B);
