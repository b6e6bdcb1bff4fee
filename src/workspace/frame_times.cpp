/*
 * Turns frame numbers into seconds. KeepFrameTimes stores the clip's time stamps, counted from its
 * first frame, and decides whether the rate varies; FrameTimeSeconds and VariableRateWarning read
 * that state, so it must run before them. Without a varying rate the frame rate alone decides.
 */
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
  const double typical = Median(intervals);
  // The larger tolerance applies: 2 ms at a typical interval of 0.04 s, but the 1 ms floor at 0.01
  // s.
  for (double d : intervals)
    if (std::fabs(d - typical) > std::max(0.05 * typical, 0.001)) ws.m_bVariableFrameRate = true;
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
  if (!ws.m_bVariableFrameRate) return "";
  const std::vector<double> intervals = Intervals(ws.m_vFrameTimes);
  // KeepFrameTimes sets the flag only with at least two intervals, so both iterators are valid;
  // the longest interval gives the lowest rate.
  const auto [low, high] = std::minmax_element(intervals.begin(), intervals.end());
  char text[256];
  std::snprintf(text, sizeof text,
                "The clip's frames come at a varying rate (%.4g to %.4g frames per second): its times are "
                "the frames' own time stamps, not its average rate.",
                *high > 0 ? 1 / *high : 0.0, *low > 0 ? 1 / *low : 0.0);
  return text;
}
