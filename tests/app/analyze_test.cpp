// `zelvaro analyze` on the built-in sample clip: accuracy, outputs and exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>

#include "app/analyze.h"
#include "sample_accuracy.h"
#include "support/fixtures.h"
#include "video/sample.h"

namespace fs = std::filesystem;

// Runs the default sample through the whole analysis once, then checks that one run from several
// sides: accuracy against the known ball, the files written, the numbers in the summary, and the
// drawn plot. The expected numbers all follow from the ball being visible in frames 20 to 34 at
// 29.97 frames per second.
TEST(Analyze, ReconstructsTheSamplePitch) {
  TempDir dir;
  const Analysed result = AnalyseSample(SampleOptions{}, dir);
  const Accuracy& a = result.accuracy;
  ASSERT_EQ(result.code, 0);
  // Guards the next check, which would also hold if both counts were 0.
  EXPECT_GE(a.framesInRegion, 12);
  EXPECT_EQ(a.framesFound, a.framesInRegion) << "every frame with the ball in the region has a node on it";
  EXPECT_EQ(a.nodesAway, 0);
  // Spline frames are fractional, so the ends are compared as floats with two frames of slack.
  EXPECT_LE(std::fabs(a.firstSplineFrame - float(a.firstBallFrame)), 2.0f);
  EXPECT_LE(std::fabs(a.lastSplineFrame - float(a.lastBallFrame)), 2.0f);
  RecordProperty("mean_offset_px", std::to_string(a.meanOffset));
  std::printf("sample: %d of %d frames found, mean offset %.2f px, spline %.2f..%.2f, ball %d..%d\n",
              a.framesFound, a.framesInRegion, a.meanOffset, a.firstSplineFrame, a.lastSplineFrame,
              a.firstBallFrame, a.lastBallFrame);

  // The outputs, summary last.
  for (const char* name : {"candidate_information.txt", "candidate_relationship.txt", "ball_trajectory.txt",
                           "node_information.txt", "fine_tune_node.txt", "spline_coordinate.txt",
                           "ground_coordinate.txt", "3d_coordinate.txt", "current_frame.bmp",
                           "candidate_map.bmp", "spline.bmp", "result_picture.bmp", "3d_coordinate.csv",
                           "trajectory.png", "report.html", "summary.json"})
    EXPECT_TRUE(fs::exists(dir.File("out/" + std::string(name)))) << name;
  const std::string summary = ReadFile(dir.File("out/summary.json"));
  // These are matched as raw text, so the space after each colon counts as well as the value.
  for (const char* key : {"\"video\"", "\"width\": 320", "\"height\": 240", "\"frames\": 60", "\"candidates\"",
                          "\"nodes\"", "\"first_frame\"", "\"last_frame\"", "\"spline_rows\"", "\"rows_3d\"",
                          "\"release_speed_mps\"", "\"plate_speed_mps\"", "\"release_speed_mph\"", "\"seconds\""})
    EXPECT_NE(summary.find(key), std::string::npos) << key << " in " << summary;
  const std::string csv = ReadFile(dir.File("out/3d_coordinate.csv"));
  // Searching backwards from position 0 can only match at the very start, so this is a starts-with
  // test: the header line, then a first row whose time is 0.
  EXPECT_EQ(csv.rfind("t_ms,x_m,y_m,z_m,speed_mph,speed_kmh\n0,", 0), 0u) << csv.substr(0, 40);

  // The speeds with their range, and nothing doubtful about the sample's flight.
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(summary)).object();
  for (const char* speed : {"release_speed_mps", "plate_speed_mps", "release_speed_mph", "plate_speed_mph"}) {
    const double value = json[speed].toDouble();
    const QJsonArray range = json[QString(speed) + "_range"].toArray();
    // Stops the test here if the range is missing, since the lines below index both of its ends.
    ASSERT_EQ(range.size(), 2) << speed;
    EXPECT_LT(range[0].toDouble(), value) << speed;
    EXPECT_GT(range[1].toDouble(), value) << speed;
    // The ball is seen in frames 20 to 34, so the release lies within the frame before 20 and
    // the catch within the frame after 34: a flight of 15 frames known to a frame either way,
    // 15/16 and 15/14 of the speed.
    EXPECT_NEAR(range[0].toDouble() / value, 15.0 / 16, 0.002) << speed;
    // Speed is distance over time, so the shortest flight gives the upper end: 14 frames instead
    // of 15 make it 15/14, about 1.071 times the value, and 16 frames make the lower end 0.9375
    // times.
    EXPECT_NEAR(range[1].toDouble() / value, 15.0 / 14, 0.002) << speed;
  }
  // The timed ends in seconds from the clip's first frame: halfway between frames 19 and 20,
  // and between 34 and 35.
  EXPECT_NEAR(json["release_seconds"].toDouble(), 18.5 / 29.97, 0.001);
  // Frame 1 lies at 0 s, so a moment at frame f is (f - 1) / 29.97 s into the clip: 34.5 gives
  // 33.5 / 29.97, about 1.118 s.
  EXPECT_NEAR(json["plate_seconds"].toDouble(), 33.5 / 29.97, 0.001);
  EXPECT_NEAR(json["flight_seconds"].toDouble(), 15 / 29.97, 0.001);
  const QJsonArray flight = json["flight_seconds_range"].toArray();
  ASSERT_EQ(flight.size(), 2);
  // The range is the 15 frames less one and plus one, about 0.467 s to 0.534 s. The tolerance of
  // 0.001 s is about 0.03 of a frame, so being off by half a frame would fail.
  EXPECT_NEAR(flight[0].toDouble(), 14 / 29.97, 0.001);
  EXPECT_NEAR(flight[1].toDouble(), 16 / 29.97, 0.001);
  EXPECT_EQ(json["timing"].toString(), "clip frames at the ends");
  ASSERT_TRUE(json["warnings"].isArray());
  // The cut-short clip below is the counterpart, where warnings must appear.
  EXPECT_TRUE(json["warnings"].toArray().isEmpty()) << summary;

  // The speed's range is a light green band in the lowest panel of the plot, and only there.
  const QImage plot(QString::fromStdString(dir.File("out/trajectory.png")));
  ASSERT_FALSE(plot.isNull());
  int band = 0, elsewhere = 0;
  for (int y = 0; y < plot.height(); ++y)
    for (int x = 0; x < plot.width(); ++x) {
      const QColor c = plot.pixelColor(x, y);
      // Green must lead both red and blue by more than 20, so white and grey pixels never count,
      // however bright: (255, 255, 255) fails and (200, 240, 200) passes. Rows below 760 from the
      // top belong to the lowest panel.
      if (c.green() > 200 && c.green() > c.red() + 20 && c.green() > c.blue() + 20) ++(y > 760 ? band : elsewhere);
    }
  EXPECT_GT(band, 5000);
  EXPECT_EQ(elsewhere, 0);
}

// A doubtful result is still a result: the analysis must succeed with exit code 0, yet say in both
// the summary and on stderr why its numbers should not be relied on.
TEST(Analyze, AClipCutShortWarns) {
  // The sample's pitch, ending four frames after the ball came into the search region.
  TempDir dir;
  const SampleOptions sample;
  const std::string clip = dir.File("cut.avi");
  std::string error;
  // The callback passes index + 1 because the sample's frames are numbered from 1. With 24 frames
  // the clip stops while the ball is still in flight, which the full sample shows up to frame 34.
  ASSERT_TRUE(WriteClip(clip, SampleClipFormat(), sample.width, sample.height, 24,
                        [&](int index, ImageBuffer& picture) { RenderSampleFrame(sample, index + 1, picture); }, &error))
      << error;
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = clip;
  options.out = dir.File("out");
  // The warnings are expected on stderr even with quiet set, as the last loop checks.
  options.quiet = true;
  ::testing::internal::CaptureStderr();
  const int code = Analyze(t.ws, t.ui, options);
  // Ends the capture before the first assertion that could leave the test, and keeps the text for
  // the failure messages.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0) << err;
  const QJsonObject json =
      QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(dir.File("out/summary.json")))).object();
  EXPECT_LT(json["nodes"].toInt(), 6);
  // The flight seems far shorter than the full 15 frames, so the speed comes out too high and must
  // trigger the second of the warnings below.
  EXPECT_GT(json["release_speed_mph"].toDouble(), 110);
  std::vector<std::string> warnings;
  for (const QJsonValue& w : json["warnings"].toArray()) warnings.push_back(w.toString().toStdString());
  // Fragments are looked for anywhere in any warning, so neither the order of the warnings nor the
  // numbers inside them matter.
  for (const char* expected : {"The route has only", "lies outside the 40 to 110 mph", "ends in the clip's last frame"}) {
    bool found = false;
    for (const std::string& w : warnings) found |= w.find(expected) != std::string::npos;
    EXPECT_TRUE(found) << expected << " in " << ::testing::PrintToString(warnings);
  }
  std::printf("a clip cut short:\n%s", err.c_str());
  // Each also on stderr.
  for (const std::string& w : warnings) EXPECT_NE(err.find("zelvaro: warning: " + w + "\n"), std::string::npos) << err;
}

// Repeats the accuracy checks on harder pictures, each differing from the default sample in one
// option. The checks do not stop at a failure, so one bad variant does not hide the other.
TEST(Analyze, SampleVariants) {
  struct Variant {
    const char* name;
    SampleOptions options;
  };
  SampleOptions noisy, spare;
  noisy.noise = true;
  spare.staticObject = true;
  for (const Variant& v : {Variant{"noise", noisy}, Variant{"static object", spare}}) {
    // A fresh folder for each variant keeps one run's outputs from being taken for the other's.
    TempDir dir;
    const Analysed result = AnalyseSample(v.options, dir);
    const Accuracy& a = result.accuracy;
    std::printf("%s: exit %d, %d of %d frames found, %d nodes away, mean offset %.2f px\n", v.name, result.code,
                a.framesFound, a.framesInRegion, a.nodesAway, a.meanOffset);
    EXPECT_EQ(result.code, 0) << v.name;
    EXPECT_EQ(a.nodesAway, 0) << v.name;
    // Looser than for the default sample, where every frame must be found: here two may be missed,
    // but a node away from the ball is still an error.
    EXPECT_GE(a.framesFound, a.framesInRegion - 2) << v.name;
  }
}

// m_bRefinePositions: the nodes sit on the ball's centre instead of the window's, and nothing
// else about the result changes.
TEST(Analyze, RefinedPositionsLieOnTheBallsCentre) {
  struct Variant {
    const char* name;
    SampleOptions options;
    // The largest mean distance from the ball's centre allowed with refinement on, in pixels;
    // noise gets more room because it disturbs the detected pixels the centroid is taken from.
    double meanOffsetAtMost;
  };
  SampleOptions noisy, spare;
  noisy.noise = true;
  spare.staticObject = true;
  for (const Variant& v : {Variant{"clean", SampleOptions{}, 0.7}, Variant{"noise", noisy, 1.2},
                           Variant{"static object", spare, 0.7}}) {
    TempDir plainDir, refinedDir;
    const Analysed plain = AnalyseSample(v.options, plainDir);
    // The same options as the plain run apart from this one setting, so a difference between the
    // two results comes from the refinement.
    const Analysed refined = AnalyseSample(v.options, refinedDir, {{"m_bRefinePositions", "1"}});
    const Accuracy& a = refined.accuracy;
    std::printf("%s: window centres %.2f px (%d of %d frames), refined %.2f px (%d of %d frames, %d nodes away)\n",
                v.name, plain.accuracy.meanOffset, plain.accuracy.framesFound, plain.accuracy.framesInRegion,
                a.meanOffset, a.framesFound, a.framesInRegion, a.nodesAway);
    ASSERT_EQ(refined.code, 0) << v.name;
    EXPECT_EQ(a.framesFound, a.framesInRegion) << v.name << ": every visible frame is still found";
    EXPECT_EQ(a.nodesAway, 0) << v.name;
    EXPECT_LE(a.meanOffset, v.meanOffsetAtMost) << v.name;
    // Meeting the limit is not enough: refinement must also beat the window centres on the same
    // pictures.
    EXPECT_LT(a.meanOffset, plain.accuracy.meanOffset) << v.name;
    // Refinement may move nodes within their frames but not change where the route begins or ends.
    EXPECT_EQ(refined.firstNode, plain.firstNode) << v.name;
    EXPECT_EQ(refined.lastNode, plain.lastNode) << v.name;
  }
}

namespace {

// Runs the real program through the shell with its output discarded and returns its exit code, or
// -1 if the shell did not exit normally. ZELVARO_BIN must be set, because a std::string cannot be
// built from a null pointer; the test below skips itself before the first call otherwise.
int Zelvaro(const std::string& arguments) {
  const char* bin = std::getenv("ZELVARO_BIN");
  const int status = std::system((std::string(bin) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Checks the codes a script would see from the program: 1 for a video or output folder that cannot
// be used, 2 for bad usage, 3 for a clip without a route. The steps share one folder, so their
// order matters.
TEST(Analyze, ExitCodesAndBadInput) {
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  const std::string out = dir.File("out");
  // A missing or corrupt video: 1, and no output folder.
  EXPECT_EQ(Zelvaro("analyze " + dir.File("missing.avi") + " --out " + out), 1);
  WriteFile(dir.File("text.avi"), "this is not a video\n");
  EXPECT_EQ(Zelvaro("analyze " + dir.File("text.avi") + " --out " + out), 1);
  // Has to come before the run on the empty clip, which creates this same folder.
  EXPECT_FALSE(fs::exists(out));
  // Bad usage: 2, naming the fault.
  EXPECT_EQ(Zelvaro("analyze"), 2);
  // The test never creates a.avi, so getting 2 rather than 1 shows that the options are judged
  // before the video is opened.
  EXPECT_EQ(Zelvaro("analyze a.avi --frobnicate"), 2);
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_nNoSuchThing=3"), 2);
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_nScale=big"), 2);
  // From here on the values are well-formed numbers that their settings do not allow: a window
  // without rows, an edge at three times the frame's height, a rate of 0, and a negative stride.
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_nSearchWindowSize=0"), 2);
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_fSearchRegion.fTop=3"), 2);
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_fFrameRate=0"), 2);
  EXPECT_EQ(Zelvaro("analyze a.avi --set m_nFrameStride=-2"), 2);

  // A clip without a ball: 3, the (empty) tables still written.
  std::string error;
  // Every byte of all eight frames is 60, so nothing moves or stands out and no candidate can lead
  // to a route.
  ASSERT_TRUE(WriteClip(dir.File("empty.avi"), SampleClipFormat(), 64, 48, 8,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  EXPECT_EQ(Zelvaro("analyze " + dir.File("empty.avi") + " --out " + out + " --quiet"), 3);
  // TableText ends each line with CR LF and TableFileText puts another CR before each LF, hence CR
  // CR LF. The third line is the blank one after the column names, and with no rows the file ends
  // there.
  EXPECT_EQ(ReadFile(out + "/node_information.txt"), "Node Information:\r\r\n[ID]\t[Frame]\t[X]\t[Y]\r\r\n\r\r\n");
  EXPECT_NE(ReadFile(out + "/summary.json").find("\"result\": \"no route found\""), std::string::npos);
  EXPECT_FALSE(fs::exists(out + "/trajectory.png"));

  // An output folder that cannot be made: 1, nothing else touched.
  WriteFile(dir.File("file"), "x");
  // The path runs through a regular file, so no folder can be made there. The same clip gave 3
  // above, so the 1 comes from the output path and not from the video.
  EXPECT_EQ(Zelvaro("analyze " + dir.File("empty.avi") + " --out " + dir.File("file/out")), 1);
  EXPECT_EQ(ReadFile(dir.File("file")), "x");
}
