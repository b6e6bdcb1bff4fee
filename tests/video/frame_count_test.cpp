// The frame count the container declares, which progress displays use.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "video/clip_writer.h"
#include "workspace/media.h"
#include "video/video_helpers.h"

// Writes a 17-frame clip into an AVI and a MOV container, opens each, and checks both the declared
// count and the count found by stepping.
TEST(FrameCountHint, MatchesTheFramesWritten) {
  TempDir dir;
  for (const char* name : {"clip.avi", "clip.mov"}) {
    ClipFormat format;
    // The comma joins both assignments under the if, so the AVI clip keeps the ClipFormat
    // defaults.
    if (std::string(name).ends_with(".mov")) format.codec = "mpeg4", format.pixelFormat = "yuv420p";
    std::string error;
    ASSERT_TRUE(WriteClip(dir.File(name), format, 64, 48, 17, [](int, ImageBuffer&) {}, &error)) << error;
    TestWorkspace t;
    OpenFile(t, dir.File(name));
    ASSERT_TRUE(t.ws.m_bVideoOpen) << name;
    EXPECT_EQ(t.ws.m_pMedia->FrameCountHint(), 17) << name;
    EXPECT_EQ(CountFramesByStepping(t), 17) << name;
  }
}
