// Clips whose clock lies: time stamps that go back, crowd together or jump, a declared rate
// its stamps contradict, and a stream with no clock at all. None is timed by a clock it does not
// have, and none that nothing can time is reported as a flight.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

#include "sample_accuracy.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "workspace/frame_times.h"

namespace {

QJsonObject Summary(const std::string& folder) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(folder + "/summary.json"))).object();
}

std::string Warnings(const QJsonObject& summary) {
  std::string all;
  for (const auto& w : summary["warnings"].toArray()) all += w.toString().toStdString() + "\n";
  return all;
}

QJsonObject AnalyseClip(const std::string& clip, const std::string& out, int* code) {
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = clip;
  options.out = out;
  options.quiet = true;
  *code = Analyze(t.ws, t.ui, options);
  return Summary(out);
}

// The sample's frames [first, last) into a clip of that format.
void WriteSampleFrames(const std::string& path, const ClipFormat& format, int first, int last) {
  const SampleOptions sample;
  std::string error;
  ASSERT_TRUE(WriteClip(path, format, sample.width, sample.height, last - first,
                        [&](int index, ImageBuffer& picture) { RenderSampleFrame(sample, first + index, picture); },
                        &error))
      << error;
}

// The stamps of 29.97 frames per second, but a millisecond apart from frame `from` for `crowded`
// frames.
std::vector<double> Stamps(int count, int from, int crowded) {
  std::vector<double> seconds;
  double t = 0;
  for (int i = 0; i < count; ++i) {
    seconds.push_back(t);
    t += i >= from && i < from + crowded ? 0.001 : 1001 / 30000.0;
  }
  return seconds;
}

}  // namespace

TEST(ClipClock, StampsOutOfLineTimeNothingAndTheWarningSaysWhatTheyDid) {
  const struct {
    const char* name;
    std::vector<double> times;
    const char* origin;
    bool variable;         // timed by the stamps
    const char* warning;   // part of what the summary says; "" for nothing
    bool unusable;
  } cases[] = {
      {"steady", {0, 0.04, 0.08, 0.12, 0.16}, "declared", false, "", false},
      {"phone", {0, 0.02, 0.04, 0.08, 0.12}, "declared", true, "varying rate (25 to 50 frames per second)", false},
      {"joined", {0, 0.04, 0.08, 0, 0.04, 0.08}, "declared", false,
       "go back at frame 4 (from 0.08 s to 0 s after frame 1), so they are not its clock: its times are those of "
       "its rate of 25 frames per second", false},
      {"backwards", {0, -0.04, -0.08, -0.12}, "declared", false, "go back at frame 2", false},
      {"repeated", {0, 0.04, 0.04, 0.08, 0.12}, "declared", false, "go back at frame 3", false},
      {"squeezed", {0, 0.04, 0.08, 0.081, 0.082, 0.12, 0.16}, "declared", false,
       "crowd together at frame 4 (1 ms after the frame before it, where they come 40 ms apart)", false},
      {"gap", {0, 0.04, 0.08, 5.0, 5.04, 5.08}, "overridden", false, "jump at frame 4", false},
      {"no rate to fall back on", {0, 0.04, 0, 0.04}, "default", false,
       "it declares no rate to time it by: its timing is unusable", true},
      {"guessed rate", {0, 0.04, 0.08, 0.001}, "guessed", false, "timing is unusable", true},
      {"passed over", {0, NAN, 0.08, NAN, 0.16, 0.2}, "default", false, "", false},
  };
  for (const auto& c : cases) {
    Workspace ws;
    InitializeWorkspace(ws);
    ws.m_fFrameRate = 25;
    ws.m_nFrameStride = 1;
    ws.m_strFrameRateOrigin = c.origin;
    KeepFrameTimes(ws, c.times);
    EXPECT_EQ(ws.m_bVariableFrameRate, c.variable) << c.name;
    const std::string warning = FrameTimesWarning(ws);
    if (*c.warning)
      EXPECT_NE(warning.find(c.warning), std::string::npos) << c.name << ": " << warning;
    else
      EXPECT_EQ(warning, "") << c.name;
    EXPECT_EQ(ClipTimingUnusable(ws), c.unusable) << c.name;
    // Frame 3 is 80 ms after frame 1 wherever the stamps are not the clock.
    if (!c.variable) EXPECT_NEAR(FrameTimeSeconds(ws, 3), 0.08, 1e-6) << c.name;
  }
}

TEST(ClipClock, AFlightTimeNoClockGivesIsNoFlightTime) {
  Workspace ws;
  InitializeWorkspace(ws);
  ws.m_fFrameRate = 30;
  ws.m_nFrameStride = 2;
  PlanePoint p{};
  p.Frame = 10;
  ws.tables.vtrSplineCoordinate.push_back(p);
  p.Frame = 17;
  ws.tables.vtrSplineCoordinate.push_back(p);  // 7 frames of 2 at 30 a second: 467 ms
  const struct {
    int flightMs;
    bool plausible;
  } cases[] = {{467, true}, {300, true}, {1300, true}, {-234, false}, {0, false}, {140, false}, {1500, false}};
  for (const auto& c : cases) {
    const std::string warning = FlightTimeWarning(ws, c.flightMs);
    EXPECT_EQ(warning.empty(), c.plausible) << c.flightMs << ": " << warning;
    if (!c.plausible) EXPECT_NE(warning.find("timing is unusable"), std::string::npos) << warning;
  }
}

// Two recordings joined end to end, as `cat a.ts b.ts` joins them, cut inside the flight: the
// second's stamps start again from the first's. The clip is timed by its declared rate, and
// says so; the flight is the one the whole clip at that rate gives.
TEST(ClipClock, StampsThatStartAgainInsideTheFlightAreNotItsClock) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), SampleOptions{}, &error)) << error;
  int code = -1;
  const QJsonObject reference = AnalyseClip(dir.File("sample.avi"), dir.File("reference"), &code);
  ASSERT_EQ(code, 0);
  ClipFormat format;
  format.codec = "mpeg2video";
  format.pixelFormat = "yuv420p";
  format.container = "mpegts";
  const int cut = 20, frames = SampleOptions{}.frames;
  WriteSampleFrames(dir.File("a.ts"), format, 1, 1 + cut);
  WriteSampleFrames(dir.File("b.ts"), format, 1 + cut, 1 + frames);
  WriteFile(dir.File("cut.ts"), ReadFile(dir.File("a.ts")) + ReadFile(dir.File("b.ts")));
  const QJsonObject joined = AnalyseClip(dir.File("cut.ts"), dir.File("joined"), &code);
  EXPECT_EQ(code, 0) << Warnings(joined);
  EXPECT_EQ(joined["result"].toString().toStdString(), "reconstructed");
  EXPECT_NEAR(joined["flight_ms"].toInt(), reference["flight_ms"].toInt(), 40);
  EXPECT_NEAR(joined["release_speed_mph"].toDouble(), reference["release_speed_mph"].toDouble(), 5);
  EXPECT_NE(Warnings(joined).find("The clip's time stamps go back at frame 21"), std::string::npos)
      << Warnings(joined);
}

// Stamps squeezed to a millisecond apart inside the flight: a 1300 mph pitch by the stamps.
TEST(ClipClock, StampsCrowdedTogetherInsideTheFlightAreNotItsClock) {
  TempDir dir;
  ClipFormat format = SampleClipFormat();
  format.container = "matroska";
  const int frames = SampleOptions{}.frames;
  const int release = int(SampleReleaseSeconds() * 30000 / 1001);
  format.frameSeconds = Stamps(frames, release + 1, 6);
  WriteSampleFrames(dir.File("squeezed.mkv"), format, 1, 1 + frames);
  int code = -1;
  const QJsonObject summary = AnalyseClip(dir.File("squeezed.mkv"), dir.File("out"), &code);
  EXPECT_EQ(code, 0) << Warnings(summary);
  EXPECT_NE(Warnings(summary).find("The clip's time stamps crowd together"), std::string::npos) << Warnings(summary);
  EXPECT_GT(summary["flight_ms"].toInt(), 300);
  EXPECT_LT(summary["release_speed_mph"].toDouble(), 100);
}

// An AVI that declares 1000 frames per second and fills the gaps between frames 33 ms apart
// with empty chunks (ffmpeg -r 1000 does so): its stamps are its clock, and it is said.
TEST(ClipClock, ADeclaredRateItsStampsContradictGivesWayToTheStamps) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), SampleOptions{}, &error)) << error;
  int code = -1;
  const QJsonObject reference = AnalyseClip(dir.File("sample.avi"), dir.File("reference"), &code);
  ClipFormat format = SampleClipFormat();
  format.fpsNumerator = 1000;
  format.fpsDenominator = 1;
  format.clockRate = 1000;
  const int frames = SampleOptions{}.frames;
  format.frameSeconds = Stamps(frames, 0, 0);
  WriteSampleFrames(dir.File("x.avi"), format, 1, 1 + frames);
  const QJsonObject summary = AnalyseClip(dir.File("x.avi"), dir.File("out"), &code);
  EXPECT_EQ(code, 0) << Warnings(summary);
  EXPECT_EQ(summary["frame_stride"].toInt(), 1);
  EXPECT_NEAR(summary["frame_rate"].toDouble(), 29.97, 0.01);
  EXPECT_EQ(summary["frame_rate_origin"].toString().toStdString(), "time stamps (the declared 1000 fps is not their rate)");
  EXPECT_NE(Warnings(summary).find("The clip declares 1000 frames per second, but its frames' time stamps come at 29.97"),
            std::string::npos)
      << Warnings(summary);
  EXPECT_NEAR(summary["release_speed_mph"].toDouble(), reference["release_speed_mph"].toDouble(), 1);
}

// A raw MJPEG stream has no clock: its rate is the demuxer's default, a guess, and it is said.
// A raw MPEG video stream's own headers give its rate: that one is declared.
TEST(ClipClock, AStreamWithoutAClockHasItsRateCalledAGuess) {
  TempDir dir;
  const struct {
    const char* codec;
    const char* pixels;
    const char* container;
    const char* origin;
    bool warned;
  } cases[] = {{"mjpeg", "yuvj420p", "mjpeg", "guessed", true}, {"mpeg2video", "yuv420p", "mpeg2video", "declared", false}};
  for (const auto& c : cases) {
    ClipFormat format = SampleClipFormat();
    format.codec = c.codec;
    format.pixelFormat = c.pixels;
    format.container = c.container;
    const std::string clip = dir.File(std::string("raw.") + c.container);
    WriteSampleFrames(clip, format, 1, 1 + SampleOptions{}.frames);
    int code = -1;
    const QJsonObject summary = AnalyseClip(clip, dir.File(std::string("out-") + c.container), &code);
    EXPECT_EQ(code, 0) << c.container << ": " << Warnings(summary);
    EXPECT_EQ(summary["frame_rate_origin"].toString().toStdString(), c.origin) << c.container;
    const bool warned =
        Warnings(summary).find("has no clock of its own: its 25 frames per second is a guess") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.container << ": " << Warnings(summary);
  }
}
