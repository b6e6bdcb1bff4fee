#include "workspace/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The intervals between neighbouring frames whose times are known.
std::vector<double> Intervals(const std::vector<double>& times) {
  std::vector<double> intervals;
  for (size_t i = 1; i < times.size(); ++i)
    if (std::isfinite(times[i]) && std::isfinite(times[i - 1])) intervals.push_back(times[i] - times[i - 1]);
  return intervals;
}

// Takes a copy because nth_element reorders it. The list must not be empty; an even count gives
// the upper middle, so 1, 2, 3, 4 yields 3.
double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The time of clip frame `position` (1-based, fractional): between the nearest frames with a
// known time on either side, or along the nearest two on one side beyond them.
double TimeAt(const std::vector<double>& times, double position) {
  std::vector<size_t> known;
  for (size_t i = 0; i < times.size(); ++i)
    if (std::isfinite(times[i])) known.push_back(i);
  if (known.empty()) return NAN;
  if (known.size() == 1) return times[known[0]];
  const double at = position - 1;
  // Picks neighbouring known frames a and b, shifting inwards at either end. With known indices 0,
  // 2 and 5, position 4 (index 3) lies a third of the way from 2 to 5; position 9 extends the same
  // pair's line.
  auto upper = std::upper_bound(known.begin(), known.end(), at, [](double v, size_t k) { return v < double(k); });
  if (upper == known.begin()) ++upper;
  if (upper == known.end()) --upper;
  const size_t a = *(upper - 1), b = *upper;
  return times[a] + (times[b] - times[a]) * (at - double(a)) / double(b - a);
}

// Where a clip's stamps stop being a clock: a stamp that goes back to or before the one
// before it (two clips joined, a counter that wrapped, a clock that runs backwards), or an
// interval out of all proportion to the typical one (stamps squeezed together, or a gap that
// no rate of a camera explains). A real camera's rate changes by a factor of a few at most.
struct StampFault {
  enum Kind { None, Back, Squeezed, Gap } kind = None;
  size_t frame = 0;  // the clip frame (from 1) whose stamp is out of line
  double before = 0, at = 0;  // its stamp and the one before it, seconds from frame 1
  double typical = 0;         // the typical interval
};

constexpr double kStampIntervalFactor = 8;

// Each known stamp after the first with the one known before it, and the interval a frame
// between them takes (frames passed over unseen in between share it).
struct KnownStep {
  size_t at, before;
  double interval;
};
std::vector<KnownStep> KnownSteps(const std::vector<double>& times) {
  std::vector<KnownStep> steps;
  size_t before = times.size();
  for (size_t i = 0; i < times.size(); ++i) {
    if (!std::isfinite(times[i])) continue;
    if (before < times.size()) steps.push_back({i, before, (times[i] - times[before]) / double(i - before)});
    before = i;
  }
  return steps;
}

StampFault FindStampFault(const std::vector<double>& times) {
  StampFault fault;
  const std::vector<KnownStep> steps = KnownSteps(times);
  std::vector<double> positive;
  for (const KnownStep& s : steps)
    if (s.interval > 0) positive.push_back(s.interval);
  fault.typical = positive.empty() ? 0 : Median(positive);
  for (const KnownStep& s : steps) {
    const size_t i = s.at;
    const double d = s.interval;
    StampFault::Kind kind = StampFault::None;
    if (!(d > 0)) kind = StampFault::Back;
    else if (d * kStampIntervalFactor < fault.typical) kind = StampFault::Squeezed;
    else if (d > kStampIntervalFactor * fault.typical) kind = StampFault::Gap;
    if (kind == StampFault::None) continue;
    fault.kind = kind;
    fault.frame = i + 1;
    fault.before = times[s.before];
    fault.at = times[i];
    return fault;
  }
  return fault;
}

// Whether the clip's rate is one to time it by when its stamps fail: one it declares or the
// user gave, not a default or a guess.
bool RateIsPlausible(const Workspace& ws) {
  return ws.m_strFrameRateOrigin == "declared" || ws.m_strFrameRateOrigin == "overridden" ||
         ws.m_strFrameRateOrigin.rfind("time stamps", 0) == 0;
}

}  // namespace

void KeepFrameTimes(Workspace& ws, const std::vector<double>& times) {
  ws.m_vFrameTimes.clear();
  ws.m_bVariableFrameRate = false;
  size_t first = 0;
  while (first < times.size() && !std::isfinite(times[first])) ++first;
  if (first != 0 || times.size() < 3) return;  // frame 1 has no time: nothing to count from
  ws.m_vFrameTimes = times;
  for (double& t : ws.m_vFrameTimes) t -= times[0];
  const std::vector<double> intervals = Intervals(ws.m_vFrameTimes);
  if (intervals.size() < 2) return;
  // Stamps out of line time nothing: the clip's rate does (or nothing, ClipTimingUnusable).
  if (FindStampFault(ws.m_vFrameTimes).kind != StampFault::None) return;
  const double typical = Median(intervals);
  for (double d : intervals)
    if (std::fabs(d - typical) > std::max(0.05 * typical, 0.001)) ws.m_bVariableFrameRate = true;
}

bool ClipTimingUnusable(const Workspace& ws) {
  return FindStampFault(ws.m_vFrameTimes).kind != StampFault::None && !RateIsPlausible(ws);
}

std::string FrameTimesWarning(const Workspace& ws) {
  const StampFault fault = FindStampFault(ws.m_vFrameTimes);
  if (fault.kind == StampFault::None) return VariableRateWarning(ws);
  char what[200];
  if (fault.kind == StampFault::Back)
    std::snprintf(what, sizeof what, "go back at frame %zu (from %.4g s to %.4g s after frame 1)", fault.frame,
                  fault.before, fault.at);
  else
    std::snprintf(what, sizeof what, "%s at frame %zu (%.4g ms after the frame before it, where they come %.4g ms apart)",
                  fault.kind == StampFault::Squeezed ? "crowd together" : "jump", fault.frame,
                  (fault.at - fault.before) * 1000, fault.typical * 1000);
  char text[512];
  if (RateIsPlausible(ws))
    std::snprintf(text, sizeof text,
                  "The clip's time stamps %s, so they are not its clock: its times are those of its rate of %.4g "
                  "frames per second.",
                  what, double(ws.m_fFrameRate));
  else
    std::snprintf(text, sizeof text,
                  "The clip's time stamps %s, and it declares no rate to time it by: its timing is unusable; give "
                  "its rate with m_fFrameRate.",
                  what);
  return text;
}

double FrameTimeSeconds(const Workspace& ws, double frame) {
  const int stride = std::max(1, ws.m_nFrameStride);
  if (ws.m_bVariableFrameRate && !ws.m_vFrameTimes.empty()) {
    // With stride 2, presented frame 3 is clip frame 5.
    const double t = TimeAt(ws.m_vFrameTimes, 1 + (frame - 1) * stride);
    if (std::isfinite(t)) return t;
  }
  return (frame - 1) * ws.m_nFrameStride / ws.m_fFrameRate;
}

std::string VariableRateWarning(const Workspace& ws) {
  // Only stamps in line are timed by: their intervals are all above 0.
  if (!ws.m_bVariableFrameRate) return "";
  const std::vector<double> intervals = Intervals(ws.m_vFrameTimes);
  if (intervals.empty()) return "";
  const auto [low, high] = std::minmax_element(intervals.begin(), intervals.end());
  if (!(*low > 0)) return "";
  char text[256];
  std::snprintf(text, sizeof text,
                "The clip's frames come at a varying rate (%.4g to %.4g frames per second): its times are "
                "the frames' own time stamps, not its average rate.",
                1 / *high, 1 / *low);
  return text;
}
