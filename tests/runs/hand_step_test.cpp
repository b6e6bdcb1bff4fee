// A step the user makes while amending or in the manual run captures the frame it shows, with
// the node windows of that frame, and shows it as the primary slot; outside those modes, and
// while playing, a step only moves the video.
#include <gtest/gtest.h>

#include "runs/buttons.h"
#include "runs/runs.h"
#include "support/fixtures.h"
#include "support/memory_media.h"

TEST(HandStep, CapturesTheFrameOnlyInTheModesTheRunsEnter) {
  const struct {
    const char* what;
    bool manual;
    bool playing;
    bool captured;
    int red;  // of "Current Frame": the frame captured last (the open's rewind captures frame 1)
  } cases[] = {{"no mode", false, false, false, 0}, {"manual run", true, false, true, 2}, {"playing", true, true, false, 1}};
  for (const auto& c : cases) {
    TestWorkspace t;
    Workspace& ws = t.ws;
    if (c.manual) ManualRun(ws);  // no file is chosen: the mode is entered all the same
    ASSERT_EQ(ws.m_bManualMode, c.manual) << c.what;
    OpenMemoryVideo(ws, NumberedFrames(5, 40, 30));
    ws.m_strPrimary = "Candidate Map";
    ws.m_bPlaying = c.playing;
    FindButton("Step")->command(ws);
    EXPECT_EQ(ws.m_nFrameNumber, 2) << c.what;
    EXPECT_EQ(ws.m_strPrimary, c.captured ? "Current Frame" : "Candidate Map") << c.what;
    EXPECT_EQ(ws.m_pCurrentFrame->bytes[0], c.red) << c.what;
  }
}
