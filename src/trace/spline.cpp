// The ball's path smoothed: a clamped uniform cubic B-spline through the nodes, sampled every
// 0.05 frame, with its ground track and its picture.
#include <cmath>

#include "trace/trace.h"

std::vector<int> KnotVector(int n) {
  std::vector<int> knots(size_t(n > 0 ? n : 0) + 4);
  for (int j = 0; j < int(knots.size()); ++j) knots[size_t(j)] = j <= 3 ? 0 : j < n ? j - 3 : n - 3;
  return knots;
}

namespace {

// B_{i,k}(t) by the Cox-de Boor recursion; a term whose knot span is empty is left out.
float Basis(const std::vector<int>& knots, size_t i, int k, float t) {
  const float ti = float(knots[i]);
  const float tik = float(knots[i + size_t(k)]);
  if (k == 1) return ti <= t && t < tik ? 1.0f : 0.0f;
  // Zero outside its support, as the recursion would give.
  if (!(t >= ti && t < tik)) return 0.0f;
  const float tik1 = float(knots[i + size_t(k) - 1]);
  const float ti1 = float(knots[i + 1]);
  float value = 0.0f;
  if (tik1 - ti != 0.0f) value += (t - ti) / (tik1 - ti) * Basis(knots, i, k - 1, t);
  if (tik - ti1 != 0.0f) value += (tik - t) / (tik - ti1) * Basis(knots, i + 1, k - 1, t);
  return value;
}

// Whether h is more than the spacing of floats at t, so that a step of h still moves t.
bool MovesT(float t, float h) {
  const float a = std::fabs(t);
  return h > std::nextafter(a, INFINITY) - a;
}

}  // namespace

CurvePoint SplinePoint(const std::vector<CandidateRecord>& nodes, const std::vector<int>& knots, float t) {
  CurvePoint point;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const float b = Basis(knots, i, 4, t);
    point.x += b * nodes[i].X;
    point.y += b * nodes[i].Y;
  }
  return point;
}

float FrameOfX(const std::vector<CandidateRecord>& nodes, float x) {
  if (nodes.empty() || std::isnan(x)) return NAN;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const float xi = nodes[i].X;
    if (i == 0) {
      if (xi == x) return nodes[0].Frame;
      continue;
    }
    const float xp = nodes[i - 1].X;
    if (xi == x || (xp <= x && x < xi) || (xp >= x && x > xi)) {
      const float fp = nodes[i - 1].Frame;
      return fp + (nodes[i].Frame - fp) * (x - xp) / (xi - xp);
    }
  }
  // Only rounding at the ends of the path leaves x outside every segment: the nearer end node.
  const CandidateRecord& front = nodes.front();
  const CandidateRecord& back = nodes.back();
  return std::fabs(x - front.X) < std::fabs(x - back.X) ? front.Frame : back.Frame;
}

std::vector<PlanePoint> SampleSpline(const std::vector<CandidateRecord>& nodes, const SplineProgress& progress,
                                     long long* runs) {
  std::vector<PlanePoint> rows;
  if (nodes.empty()) return rows;
  const int n = int(nodes.size());
  const std::vector<int> knots = KnotVector(n);
  const float tMax = float(n - 3);
  float t = 0.0f, h = 0.001f, target = nodes[0].Frame;
  long long count = 0;
  while (tMax > 0.0f && t < tMax) {
    const CurvePoint p = SplinePoint(nodes, knots, t);
    const float f = FrameOfX(nodes, p.x);
    if (progress) progress(t / tMax * 100.0f, count);
    ++count;
    const float d = f - target;
    if (d >= 0.0f && d <= 0.01f) {
      rows.push_back({p.x, p.y, f});
      const float nextT = t + h, nextTarget = target + 0.05f;
      // Neither moving: the same sample would be taken for ever.
      if (nextT == t && nextTarget == target) break;
      t = nextT;
      target = nextTarget;
    } else if (d < 0.0f) {
      h = 2.0f * h;
      t = t + h;
    } else {
      // Past the target window, or no frame at all: go back and halve the step.
      t = t - h;
      h = h * 0.5f;
      t = t + h;
      // Where the frame jumps across the window (the path doubles back in x, or two nodes share
      // their X) or is no number, halving closes in on one spot: stop once h cannot move t.
      if (!MovesT(t, h)) break;
    }
  }
  if (runs) *runs = count;
  const CandidateRecord& last = nodes.back();
  rows.push_back({last.X, last.Y, last.Frame});
  return rows;
}

std::vector<PlanePoint> GroundTrack(const std::vector<PlanePoint>& spline, CurvePoint from, CurvePoint to) {
  std::vector<PlanePoint> track;
  if (spline.empty()) return track;
  const float fa = spline.front().Frame, fb = spline.back().Frame;
  track.reserve(spline.size());
  for (const PlanePoint& s : spline) {
    // A track of one instant has no way to go: it stays at its start.
    if (fb - fa == 0.0f) {
      track.push_back({from.x, from.y, s.Frame});
      continue;
    }
    track.push_back({from.x + (to.x - from.x) * (s.Frame - fa) / (fb - fa),
                     from.y + (to.y - from.y) * (s.Frame - fa) / (fb - fa), s.Frame});
  }
  return track;
}

namespace {

// The pixel of a point: column trunc(X), row trunc(Y); false outside the image (or no number).
bool PixelOf(const ImageBuffer& image, float X, float Y, int* x, int* y) {
  if (!(X > -1.0f && X < float(image.m_nWidth) && Y > -1.0f && Y < float(image.m_nHeight))) return false;
  *x = int(X);
  *y = int(Y);
  return image.Contains(*x, *y);
}

void Mark(ImageBuffer& image, float X, float Y, int channel) {
  int x, y;
  if (PixelOf(image, X, Y, &x, &y)) image.Pixel(x, y)[channel] = 255;
}

}  // namespace

void DrawSpline(ImageBuffer& image, const std::vector<PlanePoint>& spline, const std::vector<PlanePoint>& ground,
                const std::vector<CandidateRecord>& nodes) {
  for (const PlanePoint& p : spline) Mark(image, p.X, p.Y, 2);
  for (const PlanePoint& p : ground) Mark(image, p.X, p.Y, 1);
  for (const CandidateRecord& c : nodes) Mark(image, c.X, c.Y, 0);
}

void CmdMakeSpline(Workspace& ws) {
  ws.UpdateData(true);
  TrackingTables& t = ws.tables;
  if (t.vtrNodeInformation.empty()) return;
  const std::vector<CandidateRecord> nodes = t.vtrNodeInformation;
  if (ws.m_pSpline) ClearImage(*ws.m_pSpline);
  uint32_t shown = ws.clock();
  const SplineProgress progress = [&](float percent, long long runs) {
    const uint32_t now = ws.clock();
    if (now - shown < 100u) return;
    shown = now;
    ws.StatusText(Format("Making Spline %.0f%% (Run %lld)", double(percent), runs));
  };
  long long runs = 0;
  t.vtrSplineCoordinate = SampleSpline(nodes, progress, &runs);
  ws.StatusText(Format("Making Spline 100%% (Run %lld)", runs));
  const PositionRect& pitcher = ws.m_fPitcherMark;
  const PositionRect& catcher = ws.m_fCatcherMark;
  const CurvePoint from{float(ws.m_nWidth) * pitcher.fLeft + Z_START, float(ws.m_nHeight) * pitcher.fBottom};
  const CurvePoint to{float(ws.m_nWidth) * catcher.fLeft, float(ws.m_nHeight) * catcher.fBottom};
  t.vtrGroundCoordinate = GroundTrack(t.vtrSplineCoordinate, from, to);
  if (ws.m_pSpline) DrawSpline(*ws.m_pSpline, t.vtrSplineCoordinate, t.vtrGroundCoordinate, nodes);
}
