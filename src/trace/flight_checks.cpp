// How far a reconstruction can be trusted: the speeds' range for a flight time known to about
// a frame, and the warnings for what makes a result doubtful.
#include <cstdio>
#include <utility>

#include "trace/trace.h"

namespace {

struct ReleaseAndPlate {
  float release, plate;
};

// The drag law through depth Z_START at t0 and Z_END at t1: its speed at both ends.
ReleaseAndPlate DragSpeedsBetween(float t0, float t1) {
  // Equal times would make t0 + tau zero and the release speed infinite. Written as a negation,
  // the test also turns away NaN times.
  if (!(t1 > t0)) return {NAN, NAN};
  // With the offset added, t0 + tau comes to (t1 - t0) / (E - 1) and t1 + tau to E times that, so
  // the speeds depend on the time between the ends, not on where the flight lies in the clip.
  const float tau = DragTimeOffset(t0, t1);
  return {DRAG_LENGTH / (t0 + tau), DRAG_LENGTH / (t1 + tau)};
}

// Each value travels as a double, so formats must use %.0f even for counts; a %d here would be
// undefined behaviour. Arguments the format does not use are ignored, and text beyond 255
// characters is cut.
std::string Sentence(const char* format, double a = 0, double b = 0, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

float CentreX(const PositionRect& r) { return (r.fLeft + r.fRight) * 0.5f; }

}  // namespace

// Takes the flight time from the spline's first and last frames, then repeats the sum with the end
// one frame later and one frame earlier to get the range.
FlightSpeeds FlightSpeedsOf(const std::vector<PlanePoint>& spline, float frameTime) {
  FlightSpeeds s;
  if (spline.size() < 2 || !(frameTime > 0)) return s;
  const float t0 = frameTime * spline.front().Frame;
  const float t1 = frameTime * spline.back().Frame;
  const ReleaseAndPlate middle = DragSpeedsBetween(t0, t1);
  // Speed goes as one over the flight time, so the longer flight gives the low figures. For frames
  // 10 to 22, 12 frames become 13 and 11: the low speed is 12/13 of the middle one, the high
  // 12/11.
  const ReleaseAndPlate longer = DragSpeedsBetween(t0, t1 + frameTime);
  const ReleaseAndPlate shorter = DragSpeedsBetween(t0, t1 - frameTime);
  s.release = middle.release;
  s.plate = middle.plate;
  s.releaseLow = longer.release;
  s.plateLow = longer.plate;
  s.releaseHigh = shorter.release;
  s.plateHigh = shorter.plate;
  // Only the middle speeds decide validity: a flight of about one frame can leave the high ones
  // NaN and still be valid.
  s.valid = std::isfinite(s.release) && std::isfinite(s.plate);
  return s;
}

// The checks run in a fixed order and none stops the others, so one flight can collect several
// warnings. The nodes and spline pointers must be set; timing may be null.
std::vector<FlightWarning> FlightWarningsOf(const FlightFacts& facts) {
  std::vector<FlightWarning> warnings;
  auto add = [&](FlightWarningCode code, std::string sentence) { warnings.emplace_back(FlightWarning{code, std::move(sentence)}); };
  const std::vector<CandidateRecord>& nodes = *facts.nodes;
  if (int(nodes.size()) < kFewestTrustedNodes)
    add(FlightWarningCode::FewNodes, Sentence("The route has only %.0f nodes; a flight from fewer than %.0f is doubtful.",
                                double(nodes.size()), kFewestTrustedNodes));

  // Gaps: frames without the ball between two consecutive nodes.
  int gaps = 0;
  float gapFrom = 0, gapTo = 0;
  for (size_t i = 1; i < nodes.size(); ++i) {
    // Nodes in frames 10 and 14 give 3 missing frames, consecutive ones give 0.
    const float missing = nodes[i].Frame - nodes[i - 1].Frame - 1;
    // The count goes up only when the gap is too long, and the zero test keeps the frames of the
    // first such gap for the sentence.
    if (missing > kLongestTrustedGap && gaps++ == 0) {
      gapFrom = nodes[i - 1].Frame;
      gapTo = nodes[i].Frame;
    }
  }
  if (gaps == 1)
    add(FlightWarningCode::Gap, Sentence("The ball was not found in the %.0f frames between frames %.0f and %.0f.",
                                gapTo - gapFrom - 1, gapFrom, gapTo));
  else if (gaps > 1)
    add(FlightWarningCode::Gaps, Sentence("The ball was not found in more than 2 frames in a row at %.0f places, first between "
                                "frames %.0f and %.0f.", gaps, gapFrom, gapTo));

  // The ball goes from the pitcher towards the catcher: x never turns back.
  float towards = CentreX(facts.catcher) - CentreX(facts.pitcher);
  // Rectangles with the same centre tell no direction, so the nodes' overall movement stands in.
  // If that is zero too, no step counts as a turn.
  if (towards == 0 && nodes.size() >= 2) towards = nodes.back().X - nodes.front().X;
  int turns = 0;
  float turnFrom = 0, turnTo = 0;
  for (size_t i = 1; i < nodes.size(); ++i) {
    const float step = nodes[i].X - nodes[i - 1].X;
    // Each backward step counts by itself: going right, X of 100, 140, 130, 120 makes two turns,
    // the first from 140 to 130. Equal X is no turn.
    if (((towards > 0 && step < 0) || (towards < 0 && step > 0)) && turns++ == 0) {
      turnFrom = nodes[i - 1].Frame;
      turnTo = nodes[i].Frame;
    }
  }
  if (turns == 1)
    add(FlightWarningCode::TurnBack, Sentence("The ball moves back towards the pitcher between frames %.0f and %.0f.", turnFrom,
                                turnTo));
  else if (turns > 1)
    add(FlightWarningCode::TurnsBack, Sentence("The ball moves back towards the pitcher %.0f times, first between frames %.0f and "
                                "%.0f.", turns, turnFrom, turnTo));

  const double mph = double(facts.releaseMetresPerSecond) * kMphPerMetrePerSecond;
  // A speed that could not be worked out (NaN) gives no warning here.
  if (std::isfinite(mph) && (mph < kSlowestPitchMph || mph > kFastestPitchMph))
    add(FlightWarningCode::ImplausibleSpeed, Sentence("The release speed of %.0f mph lies outside the %.0f to %.0f mph a pitcher throws.",
                                mph, kSlowestPitchMph, kFastestPitchMph));

  const std::vector<PlanePoint>& spline = *facts.spline;
  if (!spline.empty() && spline.front().Frame <= 1)
    add(FlightWarningCode::StartsInFirstFrame, "The flight starts in the clip's first frame: its beginning may be cut off.");
  // A clip length of 0 skips this check.
  if (!spline.empty() && facts.clipFrames > 0 && spline.back().Frame >= float(facts.clipFrames))
    add(FlightWarningCode::EndsInLastFrame, Sentence("The flight ends in the clip's last frame (frame %.0f): its end may be cut off.",
                                facts.clipFrames));
  if (const FlightTiming* t = facts.timing; t && t->valid) {
    if (t->release.cutOff)
      add(FlightWarningCode::ReleaseCutOff, "The ball is already in flight in the clip's first frame: the release is not in the clip, so "
                         "its time is a guess and the speeds' range is widened.");
    if (t->plate.cutOff)
      add(FlightWarningCode::PlateCutOff, "The ball is still in flight in the clip's last frame: the plate is not in the clip, so its "
                         "time is a guess and the speeds' range is widened.");
    // Each end gets at most one of these warnings, the first that fits. An end still flying is
    // also unbounded, so it has to be tested before the covered case; a cut-off end was already
    // reported above.
    for (const auto& [end, name] : {std::pair{&t->release, "release"}, std::pair{&t->plate, "plate"}})
      if (end->unseen)
        add(end == &t->release ? FlightWarningCode::ReleaseUnseen : FlightWarningCode::PlateUnseen,
            std::string("The ball is not to be seen at the route's ") +
                (end == &t->release ? "first" : "last") + " node: the " + name +
                "'s time is a guess and the speeds' range is widened.");
      else if (end->faint)
        add(end == &t->release ? FlightWarningCode::ReleaseFaint : FlightWarningCode::PlateFaint,
            std::string("The ball is only a few pixels across at the route's ") +
                (end == &t->release ? "first" : "last") + " node: the " + name +
                "'s time is less sure and the speeds' range is widened.");
      else if (end->stillFlying)
        add(end == &t->release ? FlightWarningCode::ReleaseStillFlying : FlightWarningCode::PlateStillFlying,
            std::string("The ball is still in flight in every frame looked at beyond the route's ") +
                (end == &t->release ? "first" : "last") + " node: the route stops short of the " + name +
                ", so its time is a guess and the speeds' range is widened.");
      else if (end->unbounded && !end->cutOff)
        add(end == &t->release ? FlightWarningCode::ReleaseCovered : FlightWarningCode::PlateCovered,
            std::string("Something covers the ball's place in every frame looked at next to the ") +
                           name + ": its time is a guess and the speeds' range is widened.");
  }
  return warnings;
}

std::vector<std::string> FlightWarnings(const FlightFacts& facts) {
  std::vector<std::string> sentences;
  // The returned vector lives until the loop ends, so its sentences can be moved out, in the order
  // of the checks.
  for (FlightWarning& w : FlightWarningsOf(facts)) sentences.push_back(std::move(w.sentence));
  return sentences;
}
