// The store in front of a video: whatever it holds, every step and every capture comes out as
// the video itself gives it; the video underneath moves only for frames the store lacks; the
// store keeps only what was wanted, within its bound.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/memory_media.h"
#include "video/kept_frames.h"
#include "video/video.h"

namespace {

constexpr int kFrames = 20, kWidth = 8, kHeight = 6;

struct Captured {
  bool ok = false;
  std::vector<uint8_t> bytes;
};

Captured CaptureOf(MediaSource& media) {
  ImageBuffer picture(kWidth, kHeight);
  Captured c;
  c.ok = media.CurrentPicture(picture);
  if (!c.ok) {
    const std::vector<uint8_t> dib = media.CurrentImage();
    c.ok = ConvertDib(dib.data(), dib.size(), picture);
  }
  if (c.ok) c.bytes = picture.bytes;
  return c;
}

struct Store {
  MemoryMediaSource* inner;
  std::unique_ptr<KeptFramesMedia> media;
};

// A store over the numbered clip with a bound of `boundFrames` frames and a ring of `ring`.
Store MakeStore(int boundFrames, int ring, int fewest = 1) {
  auto inner = std::make_unique<MemoryMediaSource>(NumberedFrames(kFrames, kWidth, kHeight));
  Store s{inner.get(), nullptr};
  s.media = std::make_unique<KeptFramesMedia>(std::move(inner), 1, size_t(boundFrames) * kWidth * kHeight * 3, ring,
                                              fewest);
  return s;
}

// The analysis' way through the clip: capture, then the frames around each candidate's frame
// are wanted, then one step; every outcome as the plain video's.
void KeepThrough(Store& s, MemoryMediaSource& plain, const std::vector<int>& candidates, const std::string& name) {
  for (int frame = 1;; ++frame) {
    const Captured a = CaptureOf(*s.media), b = CaptureOf(plain);
    ASSERT_EQ(a.ok, b.ok) << name << " frame " << frame;
    ASSERT_TRUE(a.bytes == b.bytes) << name << " frame " << frame;
    for (int c : candidates)
      if (c == frame) s.media->Want(std::max(1, c - 2), c + 2);
    const bool stepped = s.media->Step(1);
    ASSERT_EQ(stepped, plain.Step(1)) << name << " frame " << frame;
    if (!stepped) break;
  }
  s.media->StopKeeping();
}

}  // namespace

TEST(KeptFrames, StepsAndCapturesComeOutAsTheVideosWhateverTheStoreHolds) {
  const struct {
    const char* name;
    std::vector<int> candidates;
    int boundFrames, ring;
    std::vector<int> held;
  } cases[] = {
      {"nothing wanted", {}, 30, 3, {}},
      {"one stretch", {8}, 30, 3, {6, 7, 8, 9, 10}},
      {"ring shorter than the margin", {8}, 30, 1, {8, 9, 10}},
      {"two stretches", {4, 15}, 30, 3, {2, 3, 4, 5, 6, 13, 14, 15, 16, 17}},
      {"the whole clip", {1, 4, 7, 10, 13, 16, 19}, 30, 3, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                          12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"the bound reached by one stretch", {3, 4, 5, 6, 7, 8}, 5, 3, {1, 2, 3, 4, 5}},
      {"a later stretch as often wanted takes an earlier one's place", {4, 15}, 5, 1, {15, 16, 17}},
      {"a weaker stretch gives way", {3, 12, 13, 14}, 8, 3, {10, 11, 12, 13, 14, 15, 16}},
      {"a stronger stretch stays", {3, 4, 5, 6, 15}, 8, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"the end of the clip", {19}, 30, 3, {17, 18, 19, 20}},
  };
  for (const auto& c : cases) {
    Store s = MakeStore(c.boundFrames, c.ring);
    MemoryMediaSource plain(NumberedFrames(kFrames, kWidth, kHeight));
    KeepThrough(s, plain, c.candidates, c.name);
    std::vector<int> held;
    for (int f = 1; f <= kFrames; ++f)
      if (s.media->Holds(f)) held.push_back(f);
    EXPECT_EQ(held, c.held) << c.name;
    EXPECT_LE(s.media->KeptBytes(), size_t(c.boundFrames) * kWidth * kHeight * 3) << c.name;

    // Any way through the clip afterwards, as the passes after the analysis go.
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
      const int op = int(random() % 5);
      const std::string at = std::string(c.name) + ", operation " + std::to_string(i);
      if (op == 0) {
        ASSERT_EQ(s.media->Rewind(), plain.Rewind()) << at;
      } else if (op <= 2) {
        const int n = op == 1 ? 1 : 1 + int(random() % 6);
        ASSERT_EQ(s.media->Step(n), plain.Step(n)) << at;
      } else {
        const Captured a = CaptureOf(*s.media), b = CaptureOf(plain);
        ASSERT_EQ(a.ok, b.ok) << at;
        ASSERT_TRUE(a.bytes == b.bytes) << at;
      }
    }
    s.media->Forget();
    EXPECT_EQ(s.media->KeptBytes(), 0u) << c.name;
  }
}

TEST(KeptFrames, TheVideoMovesOnlyForFramesTheStoreLacks) {
  Store s = MakeStore(30, 3);
  MemoryMediaSource plain(NumberedFrames(kFrames, kWidth, kHeight));
  KeepThrough(s, plain, {8}, "stretch");
  const int stepsAfterKeeping = s.inner->steps;
  // Back to the start and on to the stretch, as the fine-tune pass goes: nothing decoded.
  ASSERT_TRUE(s.media->Rewind());
  ASSERT_TRUE(s.media->Step(1));
  ASSERT_TRUE(s.media->Step(5));
  for (int f = 6; f <= 10; ++f) {
    const Captured a = CaptureOf(*s.media);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.bytes[0], f);
    ASSERT_TRUE(s.media->Step(1));
  }
  EXPECT_EQ(s.inner->steps, stepsAfterKeeping) << "the store held every frame";
  EXPECT_EQ(s.media->Served(), 5);
  // Frame 11 is not kept: the video is brought there and captures it.
  const Captured eleven = CaptureOf(*s.media);
  ASSERT_TRUE(eleven.ok);
  EXPECT_EQ(eleven.bytes[0], 11);
  EXPECT_GT(s.inner->steps, stepsAfterKeeping);
  // Past the end: the step fails on the last frame, as the video's own did.
  EXPECT_FALSE(s.media->Step(30));
  EXPECT_EQ(CaptureOf(*s.media).bytes[0], kFrames);
}

TEST(KeptFrames, ABoundOfTooFewFramesKeepsNothing) {
  Store s = MakeStore(5, 3, 8);
  MemoryMediaSource plain(NumberedFrames(kFrames, kWidth, kHeight));
  KeepThrough(s, plain, {8}, "too few");
  EXPECT_EQ(s.media->KeptFrames(), 0);
  EXPECT_TRUE(s.media->Overflowed());
}
