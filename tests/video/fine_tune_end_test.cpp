// The automatic run may end its fine-tune pass a few frames past the trajectory, and may read
// the passes after the analysis from the frames the analysis kept: the tables, the six slots
// and the frame number must come out exactly as when the pass steps on to the end of the clip
// decoding every frame, for memory clips, the sample and its variants, and every clip the video
// tests write; the pass must really stop early where the clip goes on past the trajectory, and
// the kept frames must really serve where the clip decoded cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "clips.h"
#include "runs/clip_end.h"
#include "runs/kept_frames_run.h"
#include "runs/runs.h"
#include "support/memory_media.h"
#include "workspace/media.h"
#include "video/clip_writer.h"
#include "video/kept_frames.h"
#include "trace/sample_truth.h"
#include "video/sample.h"
#include "video/video.h"
#include "video_helpers.h"
#include "workspace/commands.h"
#include "workspace/tables.h"

namespace {

// Counts the frames the run moves the video by, and passes everything on; a damaged one says
// its frames did not decode cleanly.
class CountingMedia : public MediaSource {
 public:
  CountingMedia(std::unique_ptr<MediaSource> inner, int* frames, bool damaged)
      : inner_(std::move(inner)), frames_(frames), damaged_(damaged) {}
  bool Step(int n) override {
    *frames_ += n;
    return inner_->Step(n);
  }
  bool Rewind() override { return inner_->Rewind(); }
  std::vector<uint8_t> CurrentImage() override { return inner_->CurrentImage(); }
  bool CurrentPicture(ImageBuffer& target) override { return inner_->CurrentPicture(target); }
  int FrameCountHint() const override { return inner_->FrameCountHint(); }
  double FrameRate() const override { return inner_->FrameRate(); }
  void SetReadAhead(int frames) override { inner_->SetReadAhead(frames); }
  bool DecodedCleanly() const override { return !damaged_ && inner_->DecodedCleanly(); }
  std::string LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<MediaSource> inner_;
  int* frames_;
  bool damaged_;
};

// Everything a run leaves that an output or a later command reads.
struct RunState {
  std::vector<std::string> tables;
  std::vector<std::vector<uint8_t>> slots;
  int frameNumber = 0;
  bool stepFailed = false;
  bool previousValid = false;
  RunResult result;
  int ticks = 0;        // pass steps
  int frameSteps = 0;   // frames the video moved by
  int served = -1;      // captures the kept frames served (-1: no store)
  bool overflowed = false;  // the store left frames out for its bound
};

RunState Capture(TestWorkspace& t, const RunResult& result, int frameSteps) {
  RunState s;
  for (std::string_view name : kTableNames) s.tables.push_back(TableText(t.ws.tables, name));
  for (std::string_view name : kSlotNames) {
    const ImageBuffer* slot = FindSlot(t.ws, name);
    s.slots.push_back(slot ? slot->bytes : std::vector<uint8_t>{});
  }
  s.frameNumber = t.ws.m_nFrameNumber;
  s.stepFailed = t.ws.m_bStepFailed;
  s.previousValid = t.ws.m_bPreviousValid;
  s.result = result;
  s.ticks = t.ui.ticks;
  s.frameSteps = frameSteps;
  if (const auto* kept = dynamic_cast<const KeptFramesMedia*>(t.ws.m_pMedia.get())) {
    s.served = kept->Served();
    s.overflowed = kept->Overflowed();
  }
  return s;
}

enum class Passes { ToTheEnd, EndingEarly, FromKeptFrames };

// One automatic run (No to both questions) over the video open opens, ending the fine-tune
// pass early or not, with the kept frames or without.
RunState AutomaticRunOver(const std::function<void(TestWorkspace&)>& open, Passes passes, bool damaged = false) {
  TestWorkspace t;
  open(t);
  EXPECT_TRUE(t.ws.m_bVideoOpen);
  if (!t.ws.m_bVideoOpen) return {};
  int frameSteps = 0;
  t.ws.m_pMedia = std::make_unique<CountingMedia>(std::move(t.ws.m_pMedia), &frameSteps, damaged);
  t.ws.m_bFineTuneEndsPastTrajectory = passes != Passes::ToTheEnd;
  t.ws.m_bLaterPassesFromKeptFrames = passes == Passes::FromKeptFrames;
  const RunResult result = AutomaticRun(t.ws);  // the file dialog is cancelled: the open video
  return Capture(t, result, frameSteps);
}

void ExpectSame(const RunState& whole, const RunState& early, const std::string& name) {
  for (size_t i = 0; i < whole.tables.size(); ++i)
    EXPECT_EQ(whole.tables[i], early.tables[i]) << name << ": " << kTableNames[i];
  for (size_t i = 0; i < whole.slots.size(); ++i)
    EXPECT_TRUE(whole.slots[i] == early.slots[i]) << name << ": " << kSlotNames[i];
  EXPECT_EQ(whole.frameNumber, early.frameNumber) << name;
  EXPECT_EQ(whole.stepFailed, early.stepFailed) << name;
  EXPECT_EQ(whole.previousValid, early.previousValid) << name;
  EXPECT_EQ(whole.result.outcome, early.result.outcome) << name;
  EXPECT_EQ(whole.result.frames, early.result.frames) << name;
  EXPECT_LE(early.ticks, whole.ticks) << name;
}

// The disc flies in frames first to last, and every frame differs from the others far from it.
std::vector<ImageBuffer> TaggedFlight(int frames, int first, int last) {
  std::vector<ImageBuffer> clip = FlightFrames(frames, {first, last, 115, 85, 10, 5});
  for (size_t f = 0; f < clip.size(); ++f) clip[f].Pixel(0, 0)[0] = uint8_t(f + 1);
  return clip;
}

}  // namespace

TEST(FineTuneEnd, MemoryClipsComeOutTheSameAndStopPastTheTrajectory) {
  const struct {
    const char* name;
    int frames, first, last;
    bool stopsEarly;  // the clip goes on well past the trajectory, and decoded cleanly
    bool damaged = false;
  } cases[] = {
      {"flight in the middle", 40, 6, 15, true},
      {"flight at the start", 40, 1, 12, true},
      {"flight to the last frame", 20, 6, 20, false},
      {"flight to the last frame but two", 20, 6, 18, false},
      {"flight to the last frame but six", 24, 6, 18, true},
      {"no flight", 20, 30, 30, false},
      {"flight in the middle of a damaged clip", 40, 6, 15, false, true},
      // 26 frames with the margins, where the store holds 16 of these: the rest is decoded.
      {"flight longer than the store holds", 40, 6, 26, true},
  };
  for (const auto& c : cases) {
    auto open = [&](TestWorkspace& t) { OpenMemoryVideo(t.ws, TaggedFlight(c.frames, c.first, c.last)); };
    const RunState whole = AutomaticRunOver(open, Passes::ToTheEnd, c.damaged);
    const RunState early = AutomaticRunOver(open, Passes::EndingEarly, c.damaged);
    const RunState kept = AutomaticRunOver(open, Passes::FromKeptFrames, c.damaged);
    ExpectSame(whole, early, c.name);
    ExpectSame(whole, kept, std::string(c.name) + ", from kept frames");
    if (c.damaged) EXPECT_EQ(kept.served, 0) << c.name;
    if (c.stopsEarly) {
      EXPECT_LT(early.ticks, whole.ticks) << c.name;
      EXPECT_LT(early.frameSteps, whole.frameSteps) << c.name;
      EXPECT_GT(kept.served, 0) << c.name;
      EXPECT_LT(kept.frameSteps, early.frameSteps) << c.name;
      const size_t stretch = size_t(c.last + kKeptAfter - std::max(1, c.first - kKeptBefore) + 1) * 320 * 240 * 3;
      EXPECT_EQ(kept.overflowed, stretch > KeptFramesBound(320 * 240)) << c.name;
    } else {
      EXPECT_EQ(early.ticks, whole.ticks) << c.name;
    }
  }
}

TEST(FineTuneEnd, TheSampleAndItsVariantsComeOutTheSame) {
  SampleOptions plain, noisy, spare, longer, fast, shaken;
  noisy.noise = true;
  spare.staticObject = true;
  longer.frames = 90;  // the ball lies in the glove for a second
  ASSERT_TRUE(SetSampleRate(fast, 60000, 1001));  // a stride of 2
  shaken.shakePixels = 4;
  shaken.edges = true;
  const struct {
    const char* name;
    SampleOptions options;
    bool stabilize = false;
  } cases[] = {{"sample", plain},   {"noise", noisy}, {"static object", spare},
               {"longer", longer},  {"59.94", fast},  {"hand-held, stabilised", shaken, true}};
  int stoppedEarly = 0;
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("sample.avi");
    std::string error;
    ASSERT_TRUE(WriteSampleClip(path, c.options, &error)) << error;
    auto open = [&](TestWorkspace& t) {
      OpenFile(t, path);
      t.ws.m_bStabilize = c.stabilize;
    };
    const RunState whole = AutomaticRunOver(open, Passes::ToTheEnd), early = AutomaticRunOver(open, Passes::EndingEarly);
    const RunState kept = AutomaticRunOver(open, Passes::FromKeptFrames);
    EXPECT_EQ(whole.result.outcome, RunOutcome::Reconstructed) << c.name;
    ExpectSame(whole, early, c.name);
    ExpectSame(whole, kept, std::string(c.name) + ", from kept frames");
    EXPECT_GT(kept.served, 0) << c.name;
    EXPECT_LT(kept.frameSteps, early.frameSteps) << c.name;
    if (early.ticks < whole.ticks) ++stoppedEarly;
  }
  EXPECT_GT(stoppedEarly, 0) << "some sample goes on past its trajectory";
}

TEST(FineTuneEnd, EveryClipOfTheVideoTestsComesOutTheSame) {
  for (const ClipCase& clip : ContainerCases()) {
    TempDir dir;
    const std::string path = MakeClip(dir, clip);
    auto open = [&](TestWorkspace& t) { OpenFile(t, path); };
    const RunState whole = AutomaticRunOver(open, Passes::ToTheEnd);
    ExpectSame(whole, AutomaticRunOver(open, Passes::EndingEarly), clip.name);
    ExpectSame(whole, AutomaticRunOver(open, Passes::FromKeptFrames), std::string(clip.name) + ", from kept frames");
  }
}

// The pitch in every container and codec of the video tests (their own clips show no flight):
// the kept frames serve each decoder's pictures, full-range, planar and packed RGB among them.
TEST(FineTuneEnd, ThePitchInEveryFormatOfTheVideoTestsComesOutTheSameFromKeptFrames) {
  const SampleOptions sample;
  for (const ClipCase& clip : ContainerCases()) {
    TempDir dir;
    const std::string path = dir.File(clip.file);
    std::string error;
    ASSERT_TRUE(WriteClip(path, clip.format, sample.width, sample.height, sample.frames,
                          [&](int i, ImageBuffer& p) { RenderSampleFrame(sample, i + 1, p); }, &error))
        << clip.name << ": " << error;
    auto open = [&](TestWorkspace& t) { OpenFile(t, path); };
    const RunState whole = AutomaticRunOver(open, Passes::ToTheEnd);
    const RunState kept = AutomaticRunOver(open, Passes::FromKeptFrames);
    ExpectSame(whole, kept, clip.name);
    EXPECT_EQ(whole.result.outcome, RunOutcome::Reconstructed) << clip.name;
    EXPECT_GT(kept.served, 0) << clip.name;
  }
}

// A damaged clip decodes otherwise after a jump past the damage than straight from its start:
// the fine-tune pass then steps to the end of the clip, and everything still comes out the same.
TEST(FineTuneEnd, ADamagedClipComesOutTheSame) {
  if (!HasEncoder("libx264")) GTEST_SKIP() << "no H.264 encoder";
  SampleOptions sample;
  sample.frames = 90;
  ClipFormat format;
  format.codec = "libx264";
  format.pixelFormat = "yuv420p";
  format.gop = 9;
  TempDir dir;
  const std::string path = dir.File("damaged.mp4");
  std::string error;
  ASSERT_TRUE(WriteClip(path, format, sample.width, sample.height, sample.frames,
                        [&](int i, ImageBuffer& p) { RenderSampleFrame(sample, i + 1, p); }, &error))
      << error;
  std::string bytes = ReadFile(path);
  // Bytes flipped all through the frames, past the container's header.
  uint32_t seed = 7;
  for (int i = 0; i < 150; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[2000 + seed % uint32_t(bytes.size() - 4000)] ^= char(0x5A);
  }
  WriteFile(path, bytes);
  bool clean = true;
  auto open = [&](TestWorkspace& t) {
    t.ws.m_nDecoderThreads = 1;  // one thread hides the damage the same way every time
    OpenFile(t, path);
  };
  const RunState whole = AutomaticRunOver(open, Passes::ToTheEnd);
  const RunState early = AutomaticRunOver(open, Passes::EndingEarly);
  const RunState kept = AutomaticRunOver(open, Passes::FromKeptFrames);
  {
    TestWorkspace t;
    open(t);
    ASSERT_TRUE(t.ws.m_bVideoOpen);
    while (!t.ws.m_bStepFailed) StepFrames(t.ws, 1, 20);
    clean = t.ws.m_pMedia->DecodedCleanly();
  }
  EXPECT_FALSE(clean) << "the flipped bytes must show";
  ExpectSame(whole, early, "damaged");
  ExpectSame(whole, kept, "damaged, from kept frames");
  EXPECT_EQ(kept.served, 0) << "a damaged clip's frames are decoded again";
}

// The steps of the two frames before the one on screen must have found no row of "Spline
// Coordinate" less than a frame away, and the clip must go on past it.
TEST(FineTuneEnd, EndsOnlyTwoWholeFramesPastTheLastRowOfTheSpline) {
  TestWorkspace t;
  OpenMemoryVideo(t.ws, TaggedFlight(4, 9, 9));
  ClipEnd end;
  end.frameNumber = 40;
  end.lastFrame = t.ws.m_pCurrentFrame->bytes;
  const struct {
    std::vector<float> rows;
    int frame;
    bool past;
  } cases[] = {
      {{10.0f, 12.0f}, 14, false}, {{10.0f, 12.0f}, 15, true},  {{10.0f, 12.05f}, 15, false},
      {{12.0f, 10.0f}, 15, true},  {{12.0f, 10.0f}, 14, false}, {{30.0f, 37.0f}, 40, false},
      {{30.0f, 36.0f}, 39, true},  {{30.0f, 37.0f}, 41, false}, {{}, 20, false},
      {{std::nanf(""), 5.0f}, 8, true},
  };
  for (const auto& c : cases) {
    t.ws.tables.vtrSplineCoordinate.clear();
    for (float f : c.rows) t.ws.tables.vtrSplineCoordinate.push_back({10.0f, 10.0f, f});
    t.ws.m_nFrameNumber = c.frame;
    EXPECT_EQ(PastTrajectory(t.ws, end), c.past) << ::testing::PrintToString(c.rows) << " at " << c.frame;
  }
  t.ws.tables.vtrSplineCoordinate = {{10.0f, 10.0f, 10.0f}};
  t.ws.m_nFrameNumber = 20;
  EXPECT_FALSE(PastTrajectory(t.ws, ClipEnd{})) << "nothing kept";
  end.lastFrame.pop_back();
  EXPECT_FALSE(PastTrajectory(t.ws, end)) << "a last frame of another size";
}
