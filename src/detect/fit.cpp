// Fit to Clip: from the flight the quick look measured to the settings that depend on the clip.
//
// The defaults describe one kind of clip: a ball about 11 pixels across in a frame 240 rows
// high, moving about its own size from one presented frame to the next, the pitcher and the
// catcher where the default marks stand. The fit measures the ball of this clip and scales
// each of those to it:
// - the search window keeps the defaults' share of the ball: 14 rows for the 10.2 pixels the
//   white test sees of the defaults' ball (its rim blends into the grass);
// - the stride presents the ball about 1.1 of its sizes apart, so that Compare sees it move
//   clear of where it was, yet the flight keeps at least eight presented frames;
// - the motion scale keeps the relation's and the route's pixel limits what they are for the
//   defaults' ball (its diameter over 10.2), and at least 1.5 times the measured step;
// - the search region is the box of the flight's centres as the windows' lower-left corners,
//   widened by a window and a step on every side;
// - the marks stand where the flight begins and ends, as the default marks stand to the
//   flight the defaults were made for, scaled by the ball's size against the frame's height.
// The thresholds stay: white detection found the ball with them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "detect/detect.h"
#include "detect/fit.h"
#include "detect/stabilize.h"
#include "workspace/media.h"
#include "video/video.h"
#include "workspace/commands.h"
#include "workspace/parameters.h"

namespace {

// The ball the defaults were made for, as the fit measures it (of 11.2 pixels drawn), in a frame
// of this many rows, and the search window made for it.
constexpr double kDefaultsBall = 10.2;
constexpr double kDefaultsRows = 240;
constexpr double kDefaultsWindow = 14;
// A ball the fit measures under this many pixels across is small for the morphology and the
// window fill the defaults use.
constexpr double kSmallBall = 6;
// A flight whose last sighting is under this share of its first one's size flies away.
constexpr double kShrunk = 0.7;
// Sightings that make a flight the fit need not look further for.
constexpr size_t kSureFlight = 5;
// Looked at on every pixel of a wide frame, the encoder's flicker and the figures' white edges
// make blobs of two or three pixels; a ball the white test sees wholly is larger.
constexpr int kFineBlobPixels = 6;
// The shake is the median over this many pairs of neighbouring frames; a median jump above a
// pixel shows a camera held by hand (a tripod's clip measures a few hundredths).
constexpr int kShakePairs = 8;
constexpr double kShakeToStabilize = 1.0;

// The default marks against the flight they were made for, in frames' widths and heights at
// the defaults' ball size: the pitcher's line stands a little left of the release, his foot
// well below it; the catcher's line a little left of where the flight ends, his foot just below.
constexpr double kPitcherLeftOfRelease = 0.04, kPitcherFootBelowRelease = 0.671, kPitcherHeight = 0.52;
constexpr double kCatcherLeftOfEnd = 0.033, kCatcherFootBelowEnd = 0.049, kCatcherHeight = 0.29;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string Fraction(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::clamp(value, 0.0, 1.0));
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A record's four members from lower and upper bounds, in the registry's order.
void Record(std::vector<std::pair<std::string, std::string>>& out, const std::string& record, double top,
            double bottom, double left, double right) {
  out.emplace_back(record + ".fTop", Fraction(top));
  out.emplace_back(record + ".fBottom", Fraction(std::min(bottom, top)));
  out.emplace_back(record + ".fLeft", Fraction(left));
  out.emplace_back(record + ".fRight", Fraction(std::max(left, right)));
}

// The record a member belongs to ("m_fSearchRegion" for "m_fSearchRegion.fTop"), or the name.
std::string RecordOf(const std::string& name) { return name.substr(0, name.find('.')); }

const std::string* Setting(const FitReport& r, const std::string& name) {
  for (const auto& [n, v] : r.settings)
    if (n == name) return &v;
  return nullptr;
}

void Progress(Workspace& ws, uint32_t* shown, int frame) {
  const uint32_t now = ws.clock();
  if (now - *shown < 100u) return;
  *shown = now;
  ws.StatusText(Format("Fitting to the Clip: Frame %d", frame));
}

// The looks' brightness over the run's box, widened on every side by half as much again as
// the run spans and a few of the ball's sizes: room for the part of the flight it did not see.
std::vector<GreyPatch> ReadAroundFlight(Workspace& ws, const std::vector<BallSighting2D>& run, int gap, int lastFrame) {
  double left = run.front().x, right = left, bottom = run.front().y, top = bottom, largest = 0;
  for (const BallSighting2D& s : run) {
    left = std::min(left, s.x), right = std::max(right, s.x);
    bottom = std::min(bottom, s.y), top = std::max(top, s.y);
    largest = std::max(largest, s.diameter);
  }
  const double margin = 1.5 * std::max(right - left, top - bottom) + 4 * largest;
  const int x0 = int(std::floor(left - margin)), y0 = int(std::floor(bottom - margin));
  return ReadGreyPatches(ws, gap, x0, y0, int(std::ceil(right + margin)) - x0 + 1, int(std::ceil(top + margin)) - y0 + 1,
                         lastFrame);
}

}  // namespace

std::string FitReport::Summary() const {
  if (!error.empty()) return "the fit could not look at the clip: " + error;
  if (!found) return "no moving ball was found in the clip; nothing was changed";
  auto value = [&](const char* name) -> std::string {
    const std::string* v = Setting(*this, name);
    return v ? *v : "?";
  };
  auto changed = [&](const char* record) {
    return std::any_of(applied.begin(), applied.end(), [&](const std::string& n) { return RecordOf(n) == record; });
  };
  std::vector<std::string> parts;
  if (changed("m_nSearchWindowSize")) parts.push_back("window " + value("m_nSearchWindowSize"));
  if (changed("m_fSearchRegion"))
    parts.push_back("region " + value("m_fSearchRegion.fLeft") + "-" + value("m_fSearchRegion.fRight") + " x " +
                    value("m_fSearchRegion.fBottom") + "-" + value("m_fSearchRegion.fTop"));
  if (changed("m_fPitcherMark")) parts.push_back("pitcher at " + value("m_fPitcherMark.fLeft"));
  if (changed("m_fCatcherMark")) parts.push_back("catcher at " + value("m_fCatcherMark.fLeft"));
  if (changed("m_nFrameStride")) parts.push_back("stride " + value("m_nFrameStride"));
  if (changed("m_fMotionScale")) parts.push_back("motion scale " + value("m_fMotionScale"));
  if (changed("m_bStabilize")) parts.push_back("stabilised");
  if (changed("m_nSEWidth")) parts.push_back("element " + value("m_nSEWidth") + " x " + value("m_nSEHeight"));
  if (changed("m_fBallWindowRatio")) parts.push_back("ball fills " + value("m_fBallWindowRatio") + " of the window");
  if (changed("m_bFindMovingBright")) parts.push_back("moving bright pixels marked");
  if (changed("m_bRefinePositions")) parts.push_back("positions at the ball's centre");
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  if (text.empty()) text = "nothing to change";
  char seen[160];
  std::snprintf(seen, sizeof seen, " (a ball of %.1f px, seen in %d of %d looks, moving %.1f px a frame; %d frames looked at)",
                diameter, sightings, looksOverFlight, stepPerFrame, framesLooked);
  text += seen;
  if (steady) text.insert(text.size() - 1, ", steadied");
  if (shake) {
    char jump[64];
    std::snprintf(jump, sizeof jump, "; the camera shakes %.1f px a frame", *shake);
    text += jump;
  }
  if (!kept.empty()) {
    std::string names;
    for (const std::string& k : kept) names += (names.empty() ? "" : ", ") + k;
    text += "; kept as set: " + names;
  }
  return text;
}

FitReport MeasureClip(Workspace& ws, bool steady, int lastFrame) {
  FitReport r = LookAtClip(ws, steady, lastFrame, 0);
  // The coarse grid of a wide frame sees a ball of a few pixels (one that shrinks to 4 or 5
  // pixels at 1080p as it flies away from a camera behind the pitcher) as a cell or two, too
  // few for a blob: where it saw no flight, or only part of one, every pixel is looked at.
  if (r.error.empty() && r.grid > 1 && size_t(r.sightings) < kSureFlight) {
    FitReport fine = LookAtClip(ws, steady, lastFrame, 1);
    if (fine.sightings > r.sightings) r = std::move(fine);
  }
  return r;
}

FitReport LookAtClip(Workspace& ws, bool steady, int lastFrame, int grid) {
  FitReport r;
  r.steady = steady;
  const int was = ws.m_nFrameNumber;
  if (!ws.m_bVideoOpen || !ws.m_pMedia || ws.m_nWidth <= 0 || ws.m_nHeight <= 0) {
    r.error = "no video is open";
    return r;
  }
  MediaSource& media = *ws.m_pMedia;
  const int width = ws.m_nWidth, height = ws.m_nHeight;
  // About 15 looks a second of the clip, each against the look before (a pitch's flight of
  // half a second gets seven or eight); frames wider than 640 pixels are looked at on a
  // coarser grid (a ball there is large enough).
  r.gap = std::clamp(int(std::lround(ws.m_fFrameRate / 15.0)), 1, kMaxFrameStride);
  const int halfSecond = std::max(1, int(std::lround(ws.m_fFrameRate * 0.5)));
  const int q = grid > 0 ? grid : std::max(1, (width + 639) / 640);
  r.grid = q;
  ImageBuffer before(width, height), now(width, height), brought;
  // Steady: where the camera has taken the first frame's picture by the frame looked at.
  double offsetX = 0, offsetY = 0;
  std::vector<std::vector<BallSighting2D>> looks;
  uint32_t shown = ws.clock();
  int frame = 1;
  media.SetReadAhead(r.gap);
  bool ok = media.Rewind() && media.Step(1) && CaptureFrame(ws, before);
  MotionFrame motionBefore = ok && steady ? PrepareMotionFrame(before) : MotionFrame{};
  while (ok && (lastFrame <= 0 || frame + r.gap <= lastFrame) && media.Step(r.gap)) {
    frame += r.gap;
    if (!CaptureFrame(ws, now)) break;
    const ImageBuffer* previous = &before;
    if (steady) {
      // Each frame's reduction serves twice, as the frame looked at and then as the one before.
      MotionFrame motionNow = PrepareMotionFrame(now);
      const CameraShift shift = EstimateCameraShift(motionBefore, motionNow);
      motionBefore = std::move(motionNow);
      if (shift.confidence >= kMinCameraConfidence) {
        BringOnto(before, now, shift, brought, 0, width, 0, height);
        previous = &brought;
        offsetX += shift.dx, offsetY += shift.dy;
        r.drift = std::max(r.drift, std::hypot(offsetX, offsetY));
      }
    }
    looks.push_back(
        MovingWhiteBlobs(*previous, now, frame, q, ws.m_nIntensityThreshold, ws.m_nColorDiffThreshold, steady ? 1 : 0,
                         grid > 0 ? kFineBlobPixels : 3));
    for (BallSighting2D& s : looks.back()) s.x -= offsetX, s.y -= offsetY;
    std::swap(before, now);
    ++r.framesLooked;
    Progress(ws, &shown, frame);
    // A clip holds one pitch: once a flight has been seen and half a second has passed
    // without it, the rest of the clip is not looked at.
    if (looks.size() % 4 == 0) {
      const std::vector<BallSighting2D> flight = LongestFlight(looks);
      if (flight.size() >= kSureFlight && frame - flight.back().frame >= halfSecond) break;
    }
  }
  // Back where the video was.
  Stop(ws);
  if (was > 1) StepFrames(ws, was - 1, 500);

  std::vector<BallSighting2D> flight = LongestFlight(looks);
  // Part of a flight, or one flying away from the camera (shrinking), is followed on by the
  // ball's motion over the frames around it; the video goes back where it was again.
  // The size is the white blobs' alone: what the motion sees of a ball is its brightest core.
  std::vector<double> diameters;
  for (const BallSighting2D& s : flight) diameters.push_back(s.diameter);
  if (!steady && !flight.empty() &&
      (flight.size() < kSureFlight || flight.back().diameter < kShrunk * flight.front().diameter)) {
    flight = FollowFlight(ReadAroundFlight(ws, flight, r.gap, lastFrame), flight);
    Stop(ws);
    if (was > 1) StepFrames(ws, was - 1, 500);
  }
  if (flight.empty()) return r;
  r.found = true;
  r.sightings = int(flight.size());
  r.first = flight.front();
  r.last = flight.back();
  r.looksOverFlight = (r.last.frame - r.first.frame) / r.gap + 1;
  std::vector<double> steps;
  for (size_t i = 0; i < flight.size(); ++i) {
    if (i > 0)
      steps.push_back(std::hypot(flight[i].x - flight[i - 1].x, flight[i].y - flight[i - 1].y) /
                      double(flight[i].frame - flight[i - 1].frame));
  }
  r.diameter = Median(diameters);
  r.stepPerFrame = Median(steps);
  r.box = {flight.front().x, flight.front().x, flight.front().y, flight.front().y};
  for (const BallSighting2D& s : flight) {
    r.box.left = std::min(r.box.left, s.x), r.box.right = std::max(r.box.right, s.x);
    r.box.bottom = std::min(r.box.bottom, s.y), r.box.top = std::max(r.box.top, s.y);
  }
  r.settings = SettingsForFlight(r, ws);
  return r;
}

std::vector<std::pair<std::string, std::string>> SettingsForFlight(const FitReport& r, const Workspace& ws) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!r.found || ws.m_nWidth <= 0 || ws.m_nHeight <= 0 || !(r.diameter > 0)) return out;
  const double W = ws.m_nWidth, H = ws.m_nHeight, d = r.diameter;
  const int N = SetByUser(ws, "m_nSearchWindowSize") ? ws.m_nSearchWindowSize
                                                      : std::clamp(int(std::lround(kDefaultsWindow * d / kDefaultsBall)), 3, 1000);
  out.emplace_back("m_nSearchWindowSize", std::to_string(N));

  const double step = std::max(r.stepPerFrame, 1e-3);
  const int span = r.last.frame - r.first.frame;
  int k = std::max(1, int(std::lround(std::min(1.1 * d / step, double(kMaxFrameStride)))));
  k = std::clamp(std::min(k, span / 8), 1, kMaxFrameStride);
  if (SetByUser(ws, "m_nFrameStride")) k = std::max(1, ws.m_nFrameStride);
  out.emplace_back("m_nFrameStride", std::to_string(k));
  const double motion = std::clamp(std::max({1.0, d / kDefaultsBall, step * k / 20.0}), 1.0, 100.0);
  out.emplace_back("m_fMotionScale", Number(motion));

  const double windowWidth = WindowWidth(N, ws.m_fWidthHeightRatio);
  // The region holds each frame's own positions, which the camera moved off the steady ones.
  const double margin = N + step * std::max(k, r.gap) + r.drift;
  Record(out, "m_fSearchRegion", (r.box.top - N / 2.0 + margin) / H, (r.box.bottom - N / 2.0 - margin) / H,
         (r.box.left - windowWidth / 2.0 - margin) / W, (r.box.right - windowWidth / 2.0 + margin) / W);

  const double zoom = (d / H) / (kDefaultsBall / kDefaultsRows);
  const double pitcherX = r.first.x / W - kPitcherLeftOfRelease * zoom;
  const double pitcherFoot = r.first.y / H - kPitcherFootBelowRelease * zoom;
  Record(out, "m_fPitcherMark", pitcherFoot + kPitcherHeight * zoom, pitcherFoot, pitcherX, pitcherX);
  const double catcherX = r.last.x / W - kCatcherLeftOfEnd * zoom;
  double catcherFoot = r.last.y / H - kCatcherFootBelowEnd * zoom;
  // Relate keeps the steps that go the feet's way. A flight seen from behind the pitcher falls
  // down the picture while the marks made for a side view would point up it: the catcher's foot
  // then goes down from the pitcher's as far as the flight does.
  const double flightX = r.last.x - r.first.x, flightY = r.last.y - r.first.y;
  if ((catcherX - pitcherX) * W * flightX + (catcherFoot - pitcherFoot) * H * flightY < 0)
    catcherFoot = pitcherFoot + flightY / H;
  Record(out, "m_fCatcherMark", catcherFoot + kCatcherHeight * zoom, catcherFoot, catcherX, catcherX);
  // A ball of a few pixels (and one that shrinks as it flies away) is erased by the defaults'
  // 4 x 4 element and fills little of even a small window: a 2 x 2 element keeps a ball of 3
  // pixels, and the window needs only a twentieth of its pixels found.
  // A ball flying away from the camera ends far smaller than its median: its end decides.
  const bool shrinks = r.last.diameter < kShrunk * r.first.diameter;
  const bool small = d < kSmallBall || (shrinks && r.last.diameter < kSmallBall);
  if (small && !SetByUser(ws, "m_nSEWidth") && !SetByUser(ws, "m_nSEHeight")) {
    out.emplace_back("m_nSEWidth", "2");
    out.emplace_back("m_nSEHeight", "2");
  }
  if (small && !SetByUser(ws, "m_fBallWindowRatio")) out.emplace_back("m_fBallWindowRatio", "0.05");
  // Such a ball keeps few white pixels after compression, and over the pale stands none new:
  // the analysis also marks what brightened since the frame before.
  if (small && !SetByUser(ws, "m_bFindMovingBright")) out.emplace_back("m_bFindMovingBright", "1");
  // A window's centre stands up to half its free border off a ball of a few pixels; the marked
  // pixels' centre is on it.
  if (small && !SetByUser(ws, "m_bRefinePositions")) out.emplace_back("m_bRefinePositions", "1");
  return out;
}

void SelectFitSettings(const Workspace& ws, FitReport& report) {
  report.applied.clear();
  report.kept.clear();
  // A record is one thing: one the user set in part is kept whole.
  std::vector<std::string> keptRecords;
  for (const auto& [name, value] : report.settings)
    if (SetByUser(ws, name) && std::find(keptRecords.begin(), keptRecords.end(), RecordOf(name)) == keptRecords.end())
      keptRecords.push_back(RecordOf(name));
  for (const auto& [name, value] : report.settings) {
    if (std::find(keptRecords.begin(), keptRecords.end(), RecordOf(name)) == keptRecords.end())
      report.applied.push_back(name);
  }
  report.kept = keptRecords;
}

void ApplyFit(Workspace& ws, FitReport& report) {
  SelectFitSettings(ws, report);
  std::vector<std::string> written;
  for (const auto& [name, value] : report.settings)
    if (std::find(report.applied.begin(), report.applied.end(), name) != report.applied.end() &&
        FitParameter(ws, name, value))
      written.push_back(name);
  report.applied = written;
}

// A camera held by hand: the median jump of the picture between neighbouring frames over the
// clip, pairs taken `gap` frames apart (0 when the user chose whether to stabilise). The video is
// put back where it was.
double MeasureShake(Workspace& ws, int gap) {
  if (SetByUser(ws, "m_bStabilize") || !ws.m_bVideoOpen || !ws.m_pMedia) return 0;
  const int was = ws.m_nFrameNumber;
  const double shake = MeasureClipShake(ws, kShakePairs, gap);
  Stop(ws);
  if (was > 1) StepFrames(ws, was - 1, 500);
  return shake;
}

FitReport MeasureFit(Workspace& ws) {
  // A clip the user chose to stabilise is looked at as its passes will see it.
  FitReport report = MeasureClip(ws, ws.m_bStabilize && SetByUser(ws, "m_bStabilize"));
  if (!report.found) return report;
  const double shake = MeasureShake(ws, report.gap);
  if (!SetByUser(ws, "m_bStabilize")) report.shake = shake;
  // Above a pixel the comparisons take the camera's motion out. The look's moving blobs were
  // then the scene's edges as much as the ball, so the clip is looked at again steady, as the
  // stabilised passes will see it; what that finds of the ball is taken, else the window,
  // region and marks stay as they were.
  if (shake > kShakeToStabilize) {
    FitReport steady = MeasureClip(ws, true);
    if (steady.found) {
      steady.shake = report.shake;
      report = steady;
    } else {
      report.settings.clear();
    }
    report.settings.insert(report.settings.begin(), {"m_bStabilize", "1"});
  }
  SelectFitSettings(ws, report);
  return report;
}

FitReport FitToClip(Workspace& ws) {
  FitReport report = MeasureFit(ws);
  if (report.found) ApplyFit(ws, report);
  return report;
}

void CmdFitToClip(Workspace& ws) {
  ws.UpdateData(true);
  const FitReport report = FitToClip(ws);
  ws.UpdateData(false);
  ws.StatusText((report.found ? "Fitted to the Clip: " : "Fit to Clip: ") + report.Summary());
}
