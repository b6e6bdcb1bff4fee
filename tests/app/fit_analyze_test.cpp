// `analyze` on the clips coaches film: the defaults first, then, where they find no route, the
// settings fitted to the clip and a second run; --fit and --no-fit; the settings' origins.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "app/batch.h"
#include "sample_accuracy.h"
#include "workspace/parameters.h"

namespace {

// What one run of `Analyze` leaves behind, kept after its workspace is gone. The code starts at
// -1, so a result that was never filled in can't pass for a success, which is 0.
struct FitRun {
  int code = -1;
  std::string err;
  Accuracy accuracy;
  Accuracy inFrame;  // against every presented frame whose ball lies wholly in the frame
  QJsonObject summary;
};

// Runs `Analyze` once and collects its evidence. Both accuracies are measured on the workspace the
// run has just filled, so it has to outlive the run. The summary is read back from the `out`
// folder under `dir`; a test may therefore run twice in one `dir`, since the first result already
// holds its own copy.
FitRun AnalyseClip(const SampleOptions& sample, const TempDir& dir, AnalyzeOptions::Fit fit,
                const std::vector<std::pair<std::string, std::string>>& sets = {}) {
  TestWorkspace t;
  const AnalyzeOptions options = SampleAnalysis(sample, dir, t.ws, sets, fit);
  FitRun run;
  ::testing::internal::CaptureStderr();
  run.code = Analyze(t.ws, t.ui, options);
  run.err = ::testing::internal::GetCapturedStderr();
  run.accuracy = Measure(t.ws, SampleBallPath(sample), t.ws.m_nFrameStride);
  const PositionRect region = t.ws.m_fSearchRegion;
  // `Measure` takes the search region from the workspace. The first call above judges the run by
  // the region it ended with, and this one by the whole frame, so that flight lying outside a too
  // narrow region counts as missed instead of being left out. The order matters: widening first
  // would make both figures the same.
  t.ws.m_fSearchRegion = {1, 0, 0, 1};
  run.inFrame = Measure(t.ws, SampleBallPath(sample), t.ws.m_nFrameStride);
  t.ws.m_fSearchRegion = region;
  run.summary = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(dir.File("out/summary.json")))).object();
  return run;
}

// A sample clip at the broadcast form of a whole rate: 30 becomes 30000/1001, or 29.97, and 60
// becomes 59.94. A positive `dx` moves the scene right and a positive `dy` moves it up. The check
// is an EXPECT because a gtest ASSERT can't be used in a function that returns a value.
SampleOptions Clip(int width, int height, int fps, double zoom, double dx, double dy) {
  SampleOptions s;
  s.width = width, s.height = height;
  EXPECT_TRUE(SetSampleRate(s, fps * 1000, 1001));
  s.sceneZoom = zoom, s.sceneShiftX = dx, s.sceneShiftY = dy;
  return s;
}

// Replaces the 59.94 that `Clip` gives with 60/1. The options come by value, so the caller's are
// left alone.
SampleOptions AtExactly60(SampleOptions s) {
  EXPECT_TRUE(SetSampleRate(s, 60, 1));
  return s;
}

// A setting the summary doesn't list gives an empty string, as Qt's JSON lookups do for a missing
// key, so comparing it with "fitted" or "set" fails without a crash.
std::string Origin(const FitRun& r, const char* name) {
  return r.summary["settings"].toObject()[name].toObject()["origin"].toString().toStdString();
}

}  // namespace

// Each clip is run first without the fit, to prove that the defaults really fail on it. Without
// that half, the second run could succeed with no fit needed and the test would show nothing.
TEST(FitAnalyze, WhereTheDefaultsFindNoRouteTheFittedSettingsFollowTheBall) {
  struct Case {
    const char* what;
    SampleOptions sample;
  };
  const Case cases[] = {
      {"640 x 480 at 29.97, the scene zoomed in and moved left", Clip(640, 480, 30, 1.25, -0.1, -0.12)},
      {"1280 x 720 at 59.94, the scene zoomed out and moved right", Clip(1280, 720, 60, 0.8, 0.1, 0.05)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const FitRun before = AnalyseClip(c.sample, dir, AnalyzeOptions::Fit::Never);
    // Exit code 3 goes with the result "no route found", as the clip without a ball shows further
    // down.
    EXPECT_EQ(before.code, 3) << c.what;
    EXPECT_EQ(before.err.find("fitted"), std::string::npos) << c.what << ": --no-fit never fits\n" << before.err;
    for (const QJsonValue& s : before.summary["settings"].toObject())
      EXPECT_NE(s.toObject()["origin"].toString(), "fitted") << c.what;

    const FitRun now = AnalyseClip(c.sample, dir, AnalyzeOptions::Fit::WhenNeeded);
    ASSERT_EQ(now.code, 0) << c.what << "\n" << now.err;
    // `rfind` with position 0 matches only at the start, so this must be the first thing the run
    // writes to stderr.
    EXPECT_EQ(now.err.rfind("zelvaro: the defaults found no ball; fitted to the clip: window ", 0), 0u)
        << c.what << "\n" << now.err;
    // Nine frames in ten, in whole numbers: 18 of 20 gives 180 against 180 and passes, 17 gives
    // 170 and fails. With no frames in the region 0 >= 0 would pass too, which is why the next
    // check asks for at least 12.
    EXPECT_GE(now.accuracy.framesFound * 10, now.accuracy.framesInRegion * 9) << c.what;
    EXPECT_GE(now.accuracy.framesInRegion, 12) << c.what;
    EXPECT_EQ(now.accuracy.nodesAway, 0) << c.what;
    EXPECT_EQ(Origin(now, "m_nSearchWindowSize"), "fitted") << c.what;
    EXPECT_EQ(Origin(now, "m_fSearchRegion.fLeft"), "fitted") << c.what;
    EXPECT_TRUE(now.summary["warnings"].toArray().isEmpty()) << c.what;
  }
}

TEST(FitAnalyze, WhatTheUserSetStaysAndIsNamedSoInTheSummary) {
  TempDir dir;
  // The window holds the ball, but it moves farther a frame than the route allows by default.
  const FitRun run = AnalyseClip(Clip(1280, 720, 30, 1.0, 0.0, 0.0), dir, AnalyzeOptions::Fit::WhenNeeded,
                                 {{"m_nSearchWindowSize", "44"}});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Origin(run, "m_nSearchWindowSize"), "set");
  EXPECT_EQ(run.summary["settings"].toObject()["m_nSearchWindowSize"].toObject()["value"].toString(), "44");
  EXPECT_NE(run.err.find("kept as set: m_nSearchWindowSize"), std::string::npos) << run.err;
  // With the window held at the user's 44, the fit still has to change something else for the ball
  // to be followed.
  EXPECT_EQ(Origin(run, "m_fMotionScale"), "fitted");
}

TEST(FitAnalyze, FitFirstOnTheSampleAndNoFitOnAClipWithoutABall) {
  {
    TempDir dir;
    const FitRun run = AnalyseClip(SampleOptions{}, dir, AnalyzeOptions::Fit::First);
    ASSERT_EQ(run.code, 0) << run.err;
    // No mention of the defaults here, unlike the message of `WhenNeeded`: with `First` the fit
    // doesn't wait for them to fail.
    EXPECT_EQ(run.err.rfind("zelvaro: fitted to the clip: ", 0), 0u) << run.err;
    EXPECT_GE(run.accuracy.framesFound * 10, run.accuracy.framesInRegion * 9);
    EXPECT_EQ(run.accuracy.nodesAway, 0);
  }
  {
    // The flight passes above the frame: the fit finds no ball, and the run ends as today.
    SampleOptions away;
    away.sceneShiftY = 0.7;
    TempDir dir;
    const FitRun run = AnalyseClip(away, dir, AnalyzeOptions::Fit::WhenNeeded);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("the fit changed nothing: no moving ball was found in the clip"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.summary["result"].toString(), "no route found");
    // A fit that finds nothing must leave no trace in the settings.
    EXPECT_TRUE(run.summary["settings"].toObject().isEmpty());
  }
}

TEST(FitAnalyze, TheOptionsAreWordsOfTheirOwn) {
  AnalyzeOptions::Fit fit = AnalyzeOptions::Fit::WhenNeeded;
  EXPECT_TRUE(ParseFitOption("--fit", &fit));
  EXPECT_EQ(fit, AnalyzeOptions::Fit::First);
  EXPECT_TRUE(ParseFitOption("--no-fit", &fit));
  EXPECT_EQ(fit, AnalyzeOptions::Fit::Never);
  // `fit` holds `Never` at this point, so a parser that took the word for `--fit` would show up as
  // `First`. A refused word leaves the value as it was.
  EXPECT_FALSE(ParseFitOption("--fit=1", &fit));
  EXPECT_EQ(fit, AnalyzeOptions::Fit::Never);
}

// The large clip needs the fit and the plain one doesn't, so one batch shows that the choice is
// made for each clip by itself. The rows are expected in the order of `options.clips`.
TEST(FitAnalyze, BatchFitsEachClipThatNeedsItAndSaysSo) {
  TempDir dir;
  SampleOptions large;
  large.width = 640, large.height = 480;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("large.avi"), large, &error)) << error;
  ASSERT_TRUE(WriteSampleClip(dir.File("plain.avi"), SampleOptions{}, &error)) << error;
  for (const AnalyzeOptions::Fit fit : {AnalyzeOptions::Fit::WhenNeeded, AnalyzeOptions::Fit::Never}) {
    BatchOptions options;
    options.clips = {dir.File("large.avi"), dir.File("plain.avi")};
    options.out = dir.File(fit == AnalyzeOptions::Fit::Never ? "never" : "needed");
    options.fit = fit;
    FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    const std::vector<PitchRow> rows = RunBatch(options, err);
    // The stream was just written to, and C requires a repositioning before it is read. `c` is an
    // int so that EOF stays distinct from every byte; closing the file also deletes it.
    std::rewind(err);
    std::string said;
    for (int c; (c = std::fgetc(err)) != EOF;) said += char(c);
    std::fclose(err);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(RowResult(rows[1].analysis), "reconstructed");
    if (fit == AnalyzeOptions::Fit::Never) {
      EXPECT_EQ(RowResult(rows[0].analysis), "no route found");
      EXPECT_EQ(said.find("fit"), std::string::npos) << said;
    } else {
      EXPECT_EQ(RowResult(rows[0].analysis), "reconstructed");
      EXPECT_NE(said.find(dir.File("large.avi") + ": the defaults found no ball; fitted to the clip: window 28"),
                std::string::npos)
          << said;
      EXPECT_EQ(said.find(dir.File("plain.avi") + ": "), std::string::npos) << said;
    }
  }
}

// Here the defaults do find a route and exit with 0, so success alone can't tell that a fit is
// due. Each case names the reason the run must give for fitting again.
TEST(FitAnalyze, AFlightTheDefaultsCutShortOrLostOnItsWayIsFittedAgain) {
  struct Case {
    const char* what;
    SampleOptions sample;
    const char* said;
  };
  const Case cases[] = {
      {"the scene moved right and down: the region ends the route a frame early",
       Clip(320, 240, 30, 1.0, 0.06, -0.08), "zelvaro: the defaults' route ends at the search region's border; "},
      {"the scene moved left and up: the region begins the route five frames after the release",
       Clip(320, 240, 30, 1.0, -0.15, 0.05),
       "zelvaro: the defaults' route begins at the search region's border after the ball was seen flying; "},
      {"at 60 and zoomed in: the ball fills the window and goes unfound in a frame of four",
       AtExactly60(Clip(320, 240, 60, 1.25, -0.1, -0.12)),
       "has no node in 3 of its 13 frames; fitted to the clip: window 17"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const FitRun before = AnalyseClip(c.sample, dir, AnalyzeOptions::Fit::Never);
    ASSERT_EQ(before.code, 0) << c.what;
    // Judged by `inFrame`, since `accuracy` leaves out frames beyond the region and a route cut
    // off at its border could look complete. A route with 10 of 13 frames falls short: 100 is less
    // than 117.
    EXPECT_LT(before.inFrame.framesFound * 10, before.inFrame.framesInRegion * 9) << c.what;

    const FitRun now = AnalyseClip(c.sample, dir, AnalyzeOptions::Fit::WhenNeeded);
    ASSERT_EQ(now.code, 0) << c.what << "\n" << now.err;
    EXPECT_NE(now.err.find(c.said), std::string::npos) << c.what << "\n" << now.err;
    // These words mean that the refit was dropped and the first flight kept.
    EXPECT_EQ(now.err.find("did no better"), std::string::npos) << c.what << "\n" << now.err;
    EXPECT_GT(now.inFrame.framesFound, before.inFrame.framesFound) << c.what;
    EXPECT_GE(now.inFrame.framesFound * 10, now.inFrame.framesInRegion * 9) << c.what;
    EXPECT_EQ(now.inFrame.nodesAway, 0) << c.what;
    EXPECT_EQ(Origin(now, "m_fSearchRegion.fBottom"), "fitted") << c.what;
    EXPECT_TRUE(now.summary["warnings"].toArray().isEmpty()) << c.what;
  }
}

TEST(FitAnalyze, AFlightTheDefaultsFollowWholeIsNotFittedAgain) {
  SampleOptions noisy, other, late;
  noisy.noise = true;
  other.seed = 3;
  late.releasePhase = 0.5;
  for (const SampleOptions& sample : {SampleOptions{}, noisy, other, late}) {
    TempDir dir;
    const FitRun run = AnalyseClip(sample, dir, AnalyzeOptions::Fit::WhenNeeded);
    ASSERT_EQ(run.code, 0) << run.err;
    // The bare "fit" also catches "fitted", so any message about fitting fails the test.
    EXPECT_EQ(run.err.find("fit"), std::string::npos) << run.err;
    EXPECT_TRUE(run.summary["settings"].toObject().isEmpty());
  }
}

TEST(FitAnalyze, ARefitThatFollowsTheBallNoFartherIsDropped) {
  // The region the user set ends the route early; the fit keeps it, so the refit finds the same
  // nodes and the first run's flight is made again, its outputs as without the fit.
  const std::vector<std::pair<std::string, std::string>> sets = {{"m_fSearchRegion.fRight", "0.6"}};
  // Two folders, because both runs write to `out` and their files are compared at the end.
  TempDir never, needed;
  const FitRun first = AnalyseClip(SampleOptions{}, never, AnalyzeOptions::Fit::Never, sets);
  const FitRun run = AnalyseClip(SampleOptions{}, needed, AnalyzeOptions::Fit::WhenNeeded, sets);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.rfind("zelvaro: the defaults' route ends at the search region's border; fitted to the clip: ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find("kept as set: m_fSearchRegion; the fitted settings did no better, so the first run's flight stands"),
            std::string::npos)
      << run.err;
  // Compared byte for byte: after the refit is dropped, nothing of it may remain in the outputs.
  for (const char* file : {"node_information.txt", "3d_coordinate.txt", "result_picture.bmp"})
    EXPECT_EQ(ReadFile(needed.File(std::string("out/") + file)), ReadFile(never.File(std::string("out/") + file))) << file;
  // The settings tried by the refit must be gone from the summary as well, leaving those the user
  // gave.
  for (const QJsonValue& s : run.summary["settings"].toObject())
    EXPECT_EQ(s.toObject()["origin"].toString(), "set");
}
