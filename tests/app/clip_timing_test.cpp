// A clip's clock and orientation as cameras and phones write them: a declared rate no camera
// films at, frames at a varying rate, and a display matrix that turns the picture upright.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sample_accuracy.h"
#include "trace/trace.h"
#include "video/clip_writer.h"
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

void Put32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (8 * i));
}

struct ClipRun {
  int code = -1;
  QJsonObject summary;
  FlightSpeeds speeds;
  FlightSpeeds byAverageRate;  // the same flight timed by the clip's average rate
};

ClipRun AnalyseClip(const std::string& clip, const std::string& out) {
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = clip;
  options.out = out;
  options.quiet = true;
  ClipRun run;
  run.code = Analyze(t.ws, t.ui, options);
  run.summary = Summary(out);
  run.speeds = ReleaseAndPlateSpeeds(t.ws);
  run.byAverageRate = FlightSpeedsOf(t.ws.tables.vtrSplineCoordinate, SecondsPerFrame(t.ws));
  return run;
}

double TruthRelease(const SampleOptions& sample) {
  const QJsonObject truth = QJsonDocument::fromJson(QByteArray::fromStdString(SampleTruthJson(sample, "x"))).object();
  return truth["release_speed_mps"].toDouble();
}

double Off(double value, double truth) { return std::fabs(value - truth) / truth; }

}  // namespace

// The sample's AVI with its headers' rate rewritten: the video stream's scale and rate and the
// main header's frame period.
TEST(ClipTiming, ADeclaredRateOutsideOneToAThousandIsSaidAndNotTaken) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("sample.avi"), SampleOptions{}, &error)) << error;
  const std::string plain = ReadFile(dir.File("sample.avi"));
  const size_t strh = plain.find("strh"), avih = plain.find("avih");
  ASSERT_NE(strh, std::string::npos);
  ASSERT_EQ(plain.substr(strh + 8, 4), "vids");
  const struct {
    uint32_t scale, rate, period;
    const char* origin;
    const char* warning;  // "" for none
  } cases[] = {
      {1001, 30000, 33367, "declared", ""},
      {1, 0, 0, "default (the declared 0 fps is not usable)", "The clip declares 0 frames per second"},
      {1, 1000000, 1, "default (the declared 1000000 fps is not usable)",
       "The clip declares 1000000 frames per second, which is no rate from 1 to 1000"},
      {2, 1, 2000000, "default (the declared 0.5 fps is not usable)", "The clip declares 0.5 frames per second"},
  };
  const ClipRun reference = AnalyseClip(dir.File("sample.avi"), dir.File("reference"));
  for (const auto& c : cases) {
    std::string bytes = plain;
    Put32(bytes, strh + 8 + 20, c.scale);
    Put32(bytes, strh + 8 + 24, c.rate);
    Put32(bytes, avih + 8, c.period);
    const std::string clip = dir.File("rate" + std::to_string(c.rate) + ".avi");
    WriteFile(clip, bytes);
    const ClipRun run = AnalyseClip(clip, dir.File("out" + std::to_string(c.rate)));
    const std::string context = std::to_string(c.scale) + "/" + std::to_string(c.rate);
    EXPECT_EQ(run.code, 0) << context;
    EXPECT_EQ(run.summary["frame_rate_origin"].toString().toStdString(), c.origin) << context;
    EXPECT_DOUBLE_EQ(run.summary["frame_rate"].toDouble(), 29.97) << context;
    // The speeds of 29.97 frames per second (the reference declares 30000/1001).
    EXPECT_NEAR(run.speeds.release, reference.speeds.release, 1e-4) << context;
    const std::string warnings = Warnings(run.summary);
    if (*c.warning) {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << context << ": " << warnings;
    } else {
      EXPECT_EQ(warnings, "") << context;
    }
  }
}

// A phone's clip of varying rate: the sample filmed at 240 frames per second, of which the
// clip keeps one frame in four (60 a second) until shortly before the release and one in
// eight (30 a second) from there. Its average rate is no time base for the flight.
TEST(ClipTiming, AClipOfVaryingRateIsTimedByItsFramesOwnTimeStamps) {
  TempDir dir;
  SampleOptions sample;
  ASSERT_TRUE(SetSampleRate(sample, 240, 1));
  ClipFormat format = SampleClipFormat();
  format.container = "mov";
  format.fpsNumerator = 40;  // what such a phone declares: about its average
  format.fpsDenominator = 1;
  std::vector<int> kept;
  const double slower = SampleReleaseSeconds() - 0.15;
  for (int frame = 1; frame <= sample.frames; ++frame) {
    const double t = (frame - 1) / 240.0;
    if ((frame - 1) % (t < slower ? 4 : 8) == 0) {
      kept.push_back(frame);
      format.frameSeconds.push_back(t);
    }
  }
  const std::string clip = dir.File("vfr.mov");
  std::string error;
  ASSERT_TRUE(WriteClip(clip, format, sample.width, sample.height, int(kept.size()),
                        [&](int index, ImageBuffer& picture) { RenderSampleFrame(sample, kept[size_t(index)], picture); },
                        &error))
      << error;
  const ClipRun run = AnalyseClip(clip, dir.File("out"));
  ASSERT_EQ(run.code, 0) << Warnings(run.summary);
  ASSERT_TRUE(run.speeds.valid);
  const double truth = TruthRelease(sample);
  std::printf("release %.2f m/s by the time stamps, %.2f by the average rate, truth %.2f\n", run.speeds.release,
              run.byAverageRate.release, truth);
  // As near as the timed ends of a constant-rate clip come.
  EXPECT_LT(Off(run.speeds.release, truth), 0.03);
  EXPECT_GT(Off(run.byAverageRate.release, truth), 0.15) << "the clip does not tell the two apart";
  EXPECT_NE(Warnings(run.summary).find("The clip's frames come at a varying rate"), std::string::npos)
      << Warnings(run.summary);
  // The flight time is that of the time stamps too.
  EXPECT_NEAR(run.summary["release_speed_mps"].toDouble(), run.speeds.release, 0.001);
  EXPECT_GT(run.summary["flight_ms"].toInt(), 0);
}

TEST(ClipTiming, FrameTimesBetweenAndBeyondTheKnownOnes) {
  Workspace ws;
  InitializeWorkspace(ws);
  ws.m_nFrameStride = 2;
  ws.m_fFrameRate = 30;
  // Clip frames 1 to 6; frame 4 was passed over unseen.
  KeepFrameTimes(ws, {10.0, 10.1, 10.3, NAN, 10.7, 10.8});
  ASSERT_TRUE(ws.m_bVariableFrameRate);
  const struct {
    double presented;  // presented frame k is clip frame 1 + (k - 1) * 2
    double seconds;
  } cases[] = {{1, 0}, {1.5, 0.1}, {2, 0.3}, {2.5, 0.5}, {3, 0.7}, {3.5, 0.8}, {4, 0.9}};
  for (const auto& c : cases) EXPECT_NEAR(FrameTimeSeconds(ws, c.presented), c.seconds, 1e-9) << c.presented;
  // Frames at one rate, with a time base's rounding: the rate is the clock, exactly.
  KeepFrameTimes(ws, {0.0, 0.0333, 0.0667, 0.1, 0.1333});
  EXPECT_FALSE(ws.m_bVariableFrameRate);
  EXPECT_DOUBLE_EQ(FrameTimeSeconds(ws, 3.5), 2.5 * 2 / 30.0f);
}

// A portrait phone clip stores its pictures on their side and says in its display matrix how
// to turn them; the analysis sees them upright, as a player shows them.
TEST(ClipTiming, TheDisplayMatrixTurnsThePictureUpright) {
  TempDir dir;
  const SampleOptions sample;
  const int W = sample.width, H = sample.height;
  const ClipRun reference = [&] {
    std::string error;
    EXPECT_TRUE(WriteSampleClip(dir.File("sample.avi"), sample, &error)) << error;
    return AnalyseClip(dir.File("sample.avi"), dir.File("reference"));
  }();
  ASSERT_EQ(reference.code, 0);
  for (int rotation : {90, 180, 270}) {
    const std::string context = std::to_string(rotation) + " degrees";
    const bool across = rotation != 180;
    const int storedWidth = across ? H : W, storedHeight = across ? W : H;
    // The upright frame turned back by the rotation, rows counted from the top.
    auto store = [&](int index, ImageBuffer& stored) {
      ImageBuffer upright(W, H);
      RenderSampleFrame(sample, index + 1, upright);
      auto at = [](ImageBuffer& b, int x, int top) { return b.Pixel(x, b.m_nHeight - 1 - top); };
      for (int b = 0; b < storedHeight; ++b)
        for (int a = 0; a < storedWidth; ++a) {
          int x = a, y = b;
          if (rotation == 90) x = W - 1 - b, y = a;
          if (rotation == 180) x = W - 1 - a, y = H - 1 - b;
          if (rotation == 270) x = b, y = H - 1 - a;
          std::memcpy(at(stored, a, b), at(upright, x, y), 3);
        }
    };
    for (bool matrix : {true, false}) {
      ClipFormat format = SampleClipFormat();
      format.container = "mov";
      format.displayRotation = matrix ? rotation : 0;
      const std::string clip = dir.File("turned" + std::to_string(rotation) + (matrix ? "" : "-plain") + ".mov");
      std::string error;
      ASSERT_TRUE(WriteClip(clip, format, storedWidth, storedHeight, sample.frames, store, &error)) << error;
      const ClipRun run = AnalyseClip(clip, dir.File("out" + std::to_string(rotation) + (matrix ? "" : "-plain")));
      if (!matrix) {
        // Without the matrix the stored picture is what is analysed.
        EXPECT_EQ(run.summary["width"].toInt(), storedWidth) << context;
        continue;
      }
      EXPECT_EQ(run.code, 0) << context;
      EXPECT_EQ(run.summary["width"].toInt(), W) << context;
      EXPECT_EQ(run.summary["height"].toInt(), H) << context;
      EXPECT_LT(Off(run.speeds.release, reference.speeds.release), 0.02) << context;
    }
  }
}
