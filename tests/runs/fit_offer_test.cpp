// An automatic run that finds no route says so and offers to fit the settings and run again.
#include <gtest/gtest.h>

#include <algorithm>

#include "runs/runs.h"
#include "support/fixtures.h"
#include "trace/sample_truth.h"
#include "video/sample.h"

namespace {

const char kOffer[] = "No route found: the ball could not be followed through the clip.\n\nFit the settings to the clip and run again?";

int Count(const std::vector<std::string>& texts, const std::string& text) {
  return int(std::count(texts.begin(), texts.end(), text));
}

}  // namespace

TEST(FitOffer, YesFitsAndRunsAgainNoGoesOnAsBefore) {
  struct Case {
    const char* what;
    SampleOptions sample;
    std::deque<BoxAnswer> answers;  // configure, the offer, then the second run's configure
    RunOutcome outcome;
    int offers;
    bool fitted;
  };
  SampleOptions large;
  large.width = 640, large.height = 480;
  SampleOptions away;  // the flight passes above the frame
  away.sceneShiftY = 0.7;
  const Case cases[] = {
      {"Yes on a clip the defaults miss", large, {BoxAnswer::No, BoxAnswer::Yes, BoxAnswer::No},
       RunOutcome::Reconstructed, 1, true},
      {"No on the same clip", large, {BoxAnswer::No, BoxAnswer::No}, RunOutcome::NoRoute, 1, false},
      {"Yes on a clip without a ball in sight", away, {BoxAnswer::No, BoxAnswer::Yes}, RunOutcome::NoRoute, 1, false},
      {"a clip the defaults reconstruct is not asked", SampleOptions{}, {BoxAnswer::No}, RunOutcome::Reconstructed, 0,
       false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteSampleClip(dir.File("pitch.avi"), c.sample, &error)) << error;
    TestWorkspace t;
    t.ui.answers = c.answers;
    t.ws.m_szVideoFile = dir.File("pitch.avi");
    t.ws.m_bFileDropped = true;
    const RunResult r = AutomaticRun(t.ws);
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << OutcomeText(r.outcome);
    const std::vector<std::string> texts = t.ui.BoxTexts();
    EXPECT_EQ(Count(texts, kOffer), c.offers) << c.what;
    EXPECT_EQ(t.ws.m_settingOrigins.count("m_nSearchWindowSize") == 1, c.fitted) << c.what;
    // Asked once per run: the second run of a Yes does not ask again.
    EXPECT_EQ(Count(texts, "Do You Want to Configure the Analysis?"), c.fitted ? 2 : 1) << c.what;
    if (std::string(c.what).find("without a ball") != std::string::npos)
      EXPECT_EQ(Count(texts, "Fit to Clip: no moving ball was found in the clip; nothing was changed"), 1) << c.what;
  }
}
