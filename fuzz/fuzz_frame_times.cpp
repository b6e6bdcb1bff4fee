// libFuzzer target: the clip's clock. The first bytes give the declared rate, the stride and
// where the rate came from, the rest the frames' time stamps (a NaN marks a frame passed over).
// Every time the clock gives is a number that grows with the frame, and what the summary says
// of the clock is one line that names no rate of 0 or less.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "workspace/frame_times.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Workspace ws;
  ws.m_fFrameRate = float(1 + (data[0] | data[1] << 8) % 1000);
  ws.m_nFrameStride = 1 + data[2] % 8;
  ws.m_strFrameRateOrigin = data[2] & 0x80 ? "declared" : "default";
  std::vector<double> times;
  // Stamps as doubles, or as small steps in milliseconds where the first byte asks, so that
  // both odd values and plausible clocks are met.
  const bool steps = data[0] & 1;
  double t = 0;
  for (size_t i = 3; times.size() < 400 && i < size;) {
    if (steps) {
      const int8_t step = int8_t(data[i++]);
      t = step == -128 ? NAN : (std::isfinite(t) ? t : 0) + step / 1000.0;
      times.push_back(t);
    } else {
      if (i + 8 > size) break;
      double v;
      std::memcpy(&v, data + i, 8);
      i += 8;
      times.push_back(v);
    }
  }
  KeepFrameTimes(ws, times);
  double last = -INFINITY;
  for (int frame = 1; frame <= int(times.size()) + 2; ++frame) {
    // Whatever times the clip runs forward.
    const double seconds = FrameTimeSeconds(ws, frame + 0.5 * (frame % 2));
    if (!std::isfinite(seconds) || !(seconds > last)) __builtin_trap();
    last = seconds;
  }
  for (const std::string& text : {VariableRateWarning(ws), FrameTimesWarning(ws)})
    if (text.find('\n') != std::string::npos) __builtin_trap();
  // The rates of a varying clip are above 0.
  const std::string varying = VariableRateWarning(ws);
  if (varying.find("rate (0 to") != std::string::npos || varying.find("to 0 frames") != std::string::npos ||
      varying.find("rate (-") != std::string::npos || varying.find("to -") != std::string::npos)
    __builtin_trap();
  if (ClipTimingUnusable(ws) && ws.m_strFrameRateOrigin == "declared") __builtin_trap();
  return 0;
}
