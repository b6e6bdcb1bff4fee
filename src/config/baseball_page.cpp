/*
 * Carries the search window's size and two whole percentages between the workspace and three text
 * edits, and draws what they mean. Initialize loads the members, SaveTexts parses the edits into
 * them, Repair lifts unusable ones to 1 and CopyToWorkspace writes them back as ratios. Repair
 * expects SaveTexts to have run on the same texts, since it tests the members as well as the
 * texts. DrawBallPreview takes its three numbers as arguments and changes only the canvas.
 */
#include "config/baseball_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

const std::string& BaseballHelpText() {
  static const std::string text =
      "Here, you can configure the behavior of the baseball. This helps to recognize the baseball "
      "accurately.\r\n\r\nPlease input the size, and the ratio of  width to height, of the searching window "
      "in pixels. Also, please input the size of the baseball in pixels.\r\n\r\n";
  return text;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ParseDialogInteger(std::string_view text, int* value) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t v = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    // Checking after each digit keeps v * 10 far inside 64 bits. The bound is one above INT32_MAX
    // so that -2147483648 gets through; the same digits without a minus are refused further down.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  // An empty text or a lone sign has no digits.
  if (i == digits) return false;
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = int(v);
  return true;
}

int RatioToPercent(float ratio) {
  const float percent = ratio * 100;
  // The negated test also catches NaN, and both bounds come before lround because the result must
  // fit an int.
  if (!(percent > -1e9f)) return percent != percent ? 0 : -1000000000;  // NaN gives 0
  if (percent > 1e9f) return 1000000000;
  return int(std::lround(percent));
}

int& BaseballPage::Member(int edit) {
  return edit == 0 ? m_nWindowSize : edit == 1 ? m_nWidthHeightPercent : m_nBallPercent;
}

void BaseballPage::Initialize(const Workspace& ws) {
  m_strHelp = BaseballHelpText();
  m_nWindowSize = ws.m_nSearchWindowSize;
  // To the nearest: 0.2 times 100 is 20.0000003, and a ratio written back shows the same again.
  m_nWidthHeightPercent = RatioToPercent(ws.m_fWidthHeightRatio);
  m_nBallPercent = RatioToPercent(ws.m_fBallWindowRatio);
  m_bStabilize = ws.m_bStabilize;
  m_bLoaded = true;
}

std::array<std::string, 3> BaseballPage::Texts() const {
  return {std::to_string(m_nWindowSize), std::to_string(m_nWidthHeightPercent), std::to_string(m_nBallPercent)};
}

int BaseballPage::SaveTexts(const std::array<std::string, 3>& texts) {
  for (int edit = 0; edit < 3; ++edit) {
    int value = 0;
    // The number is parsed aside first, so a bad text leaves its member alone: 12, x, 50 stores 12
    // and returns 1.
    if (!ParseDialogInteger(texts[size_t(edit)], &value)) return edit;
    Member(edit) = value;
  }
  return -1;
}

bool BaseballPage::Repair(const std::array<std::string, 3>& texts) {
  bool changed = false;
  std::array<std::string, 3> shown = texts;
  for (int edit = 0; edit < 3; ++edit)
    if (shown[size_t(edit)].empty()) {
      // With members 30, 40, 50 and the first two edits empty, the first becomes 1 and the refill
      // turns the second text into 40, so 40 stays.
      Member(edit) = 1;
      shown = Texts();  // the members go back into every edit
      changed = true;
    }
  for (int edit = 0; edit < 3; ++edit)
    if (Member(edit) < 1) {
      Member(edit) = 1;
      changed = true;
    }
  return changed;
}

void BaseballPage::CopyToWorkspace(Workspace& ws) const {
  ws.m_nSearchWindowSize = m_nWindowSize;
  ws.m_fWidthHeightRatio = float(m_nWidthHeightPercent) * 0.01f;
  ws.m_fBallWindowRatio = float(m_nBallPercent) * 0.01f;
  ws.m_bStabilize = m_bStabilize;
}

PreviewCanvas::PreviewCanvas(PixelRect rect) : frame(rect) {
  // An inverted rectangle becomes an empty one; a negative width would turn into a huge size_t
  // below.
  if (frame.right < frame.left) frame.right = frame.left;
  if (frame.bottom < frame.top) frame.bottom = frame.top;
  pixels.assign(size_t(Width()) * size_t(Height()) * 4, 0);
}

namespace {

using Int128 = __int128;

// The largest t with t * t <= n, for n >= 0.
int64_t IntegerSqrt(Int128 n) {
  // A double holds 53 bits of n, so the root may be slightly off; the two loops settle it exactly.
  int64_t t = int64_t(std::sqrt(double(n)));
  while (t > 0 && Int128(t) * t > n) --t;
  while (Int128(t + 1) * (t + 1) <= n) ++t;
  return t;
}

}  // namespace

// The divisions below truncate toward zero, as C++'s own do.
void DrawBallPreview(PreviewCanvas& canvas, int S, int R, int B) {
  const PixelRect& f = canvas.frame;
  const int64_t cx = f.left + (f.right - f.left) / 2, cy = f.top + (f.bottom - f.top) / 2;
  auto fill = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint8_t r, uint8_t g, uint8_t b) {
    // The half-open box [x0, x1) x [y0, y1), clipped to the frame.
    x0 = std::max<int64_t>(x0, f.left), x1 = std::min<int64_t>(x1, f.right);
    y0 = std::max<int64_t>(y0, f.top), y1 = std::min<int64_t>(y1, f.bottom);
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) {
        uint8_t* p = canvas.pixels.data() +
                     4 * (size_t(y - f.top) * size_t(canvas.Width()) + size_t(x - f.left));
        p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      }
  };

  // The search window: W columns by S rows.
  const float wide = float(int64_t(S) * int64_t(R)) * 0.01f;
  // Converting a float beyond the range of int64_t is undefined, so the clamp comes first.
  const int64_t W = int64_t(std::clamp(wide, -1e15f, 1e15f));
  fill(cx - W / 2, cx + W / 2, cy - S / 2, cy + S / 2, 255, 0, 0);

  // The ball: N pixels in columns of K from the top, left to right; pixels outside the frame
  // count without being drawn, so only the columns over the frame are visited.
  const Int128 N = Int128(Int128(int64_t(S) * S) * R / 100) * B / 100;
  // Returning here also keeps K at 1 or more for the divisions below.
  if (N < 1) return;
  const int64_t t = IntegerSqrt(N);
  // S = 20, R = 50, B = 40 gives N = 80, t = 8 and K = 9: eight full columns of 9 and a last one
  // of 8.
  const int64_t K = Int128(t) * t == N ? t : t + 1;
  const int64_t firstX = cx - t / 2, top = cy - K / 2;
  const Int128 fullColumns = N / K;
  const int64_t rest = int64_t(N % K);
  const int64_t fromColumn = std::max<int64_t>(0, f.left - firstX);
  for (int64_t k = fromColumn; firstX + k < f.right; ++k) {
    const int64_t rows = k < fullColumns ? K : k == fullColumns ? rest : 0;
    // When N fills its columns exactly, as 100 does with K = 10, rest is 0 and the loop ends here.
    if (rows == 0) break;
    fill(firstX + k, firstX + k + 1, top, top + rows, 160, 160, 160);
  }
}
