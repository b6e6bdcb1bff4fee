// What a user's system does to a run: a pipe given as a clip under a limited address space, a
// container's memory limit, a clip replaced while it is analysed, a rotation between quarter
// turns, a clip too large, a clip that is an earlier table, and paths that are no UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdlib>
#include <filesystem>

#include "app/batch.h"
#include "sample_accuracy.h"
#include "support/processes.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "workspace/files.h"

namespace fs = std::filesystem;

namespace {

QJsonObject JsonOf(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string Warnings(const QJsonObject& summary) {
  std::string all;
  for (const auto& w : summary["warnings"].toArray()) all += w.toString().toStdString() + "\n";
  return all;
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, text);
}

}  // namespace

// Working out the memory of the jobs looked into every clip first, and opening a pipe waits
// for a writer: under an address-space limit the batch never came back.
TEST(Reliability, APipeAmongABatchsClipsUnderAnAddressSpaceLimitIsRefusedAtOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory takes more addresses than this limit leaves";
#endif
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("clip.avi"), SampleOptions{}, &error)) << error;
  ASSERT_EQ(mkfifo(dir.File("f").c_str(), 0644), 0);
  // Four jobs of 4K clips do not fit in 3 GB of addresses: the clips' own sizes are looked at.
  const std::string clip = dir.File("clip.avi");
  const Ended e = Wait(StartLimited(3000000, {"batch", dir.File("f"), clip, clip, clip, "--out", dir.File("o"), "--jobs",
                                              "4", "--quiet"},
                                    dir.File("err.txt")),
                       60);
  EXPECT_EQ(e.code, 1) << e.err;
  EXPECT_NE(ReadFile(dir.File("o/pitches.csv")).find("could not open"), std::string::npos);
}

TEST(Reliability, TheMemoryCgroupsLimitIsWhatItLeaves) {
  const long long mb = 1 << 20;
  const struct {
    const char* name;
    std::string self;                                          // /proc/self/cgroup
    std::vector<std::pair<std::string, std::string>> files;    // under the root
    long long left;
  } cases[] = {
      {"v2 limited", "0::/job\n", {{"job/memory.max", "1610612736\n"}, {"job/memory.current", "104857600\n"}},
       1536 * mb - 100 * mb},
      {"v2 unlimited", "0::/job\n", {{"job/memory.max", "max\n"}, {"job/memory.current", "104857600\n"}}, -1},
      {"v2 a parent's limit", "0::/slice/job\n",
       {{"slice/memory.max", "524288000\n"}, {"slice/memory.current", "0\n"}, {"slice/job/memory.max", "max\n"}},
       500 * mb},
      {"v2 used past its limit", "0::/job\n", {{"job/memory.max", "1000\n"}, {"job/memory.current", "5000\n"}}, 0},
      {"v2 in a namespace: its own root", "0::/\n", {{"memory.max", "2097152000\n"}, {"memory.current", "0\n"}},
       2000 * mb},
      {"v1 limited", "4:memory:/docker/abc\n2:cpu,cpuacct:/docker/abc\n",
       {{"memory/docker/abc/memory.limit_in_bytes", "1073741824\n"}, {"memory/docker/abc/memory.usage_in_bytes", "0\n"}},
       1024 * mb},
      {"v1 unlimited", "4:memory:/\n", {{"memory/memory.limit_in_bytes", "9223372036854771712\n"}}, -1},
      {"none", "0::/job\n", {}, -1},
      {"garbage", "0::/job\n", {{"job/memory.max", "-5 lots\n"}}, -1},
  };
  for (const auto& c : cases) {
    TempDir root;
    for (const auto& [path, text] : c.files) WriteText(root.File(path), text);
    WriteText(root.File("self"), c.self);
    EXPECT_EQ(CgroupMemoryLeft(root.path().string(), root.File("self")), c.left) << c.name;
  }
}

// In a container of little memory the batch runs fewer clips at once than the host's free
// memory would take, and says why.
TEST(Reliability, TheBatchsJobsStayWithinTheContainersMemory) {
  TempDir dir, root;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("clip.avi"), SampleOptions{}, &error)) << error;
  const std::vector<std::string> clips(15, dir.File("clip.avi"));
  WriteText(root.File("job/memory.max"), std::to_string(150LL << 20) + "\n");
  WriteText(root.File("job/memory.current"), "0\n");
  WriteText(root.File("self"), "0::/job\n");
  std::string said;
  const int jobs = JobsTheMemoryTakes(clips, 15, 1, &said, root.path().string(), root.File("self"));
  EXPECT_EQ(jobs, JobsMemoryAllows({320 * 240}, 1, 150LL << 20));
  EXPECT_LT(jobs, 15);
  EXPECT_NE(said.find("the memory left under its cgroup's limit allows (150 MB)"), std::string::npos) << "[" << said << "]";
  // Without a limit the host's memory takes them all.
  said.clear();
  EXPECT_EQ(JobsTheMemoryTakes(clips, 15, 1, &said, root.File("nowhere"), root.File("self")), 15) << said;
}

// Another clip moved over the clip while its first run goes: the defaults find no route in this
// one, so the fit's run after it opens the clip again, and finds another file there.
TEST(Reliability, AClipReplacedWhileItIsAnalysedFailsTheRun) {
  TempDir dir;
  std::string error;
  SampleOptions first;  // zoomed in and moved: the defaults miss its ball
  first.width = 640, first.height = 480;
  first.sceneZoom = 1.25, first.sceneShiftX = -0.1, first.sceneShiftY = -0.12;
  ASSERT_TRUE(WriteSampleClip(dir.File("clip.avi"), first, &error)) << error;
  ASSERT_TRUE(WriteSampleClip(dir.File("other.avi"), SampleOptions{}, &error)) << error;
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = dir.File("clip.avi");
  options.out = dir.File("out");
  options.quiet = true;
  bool moved = false;
  const ClipAnalysis clip = AnalyzeClip(t.ws, t.ui, options, [&](const PassProgress&) {
    if (!moved) moved = std::rename(dir.File("other.avi").c_str(), dir.File("clip.avi").c_str()) == 0;
  });
  ASSERT_TRUE(moved);
  EXPECT_EQ(clip.code, 1);
  EXPECT_NE(clip.error.find("is no longer the file it was when its analysis began: it was replaced or changed"),
            std::string::npos)
      << clip.error;
  EXPECT_FALSE(fs::exists(dir.File("out/summary.json")));
  // The stamp binds that analysis only: the clip now there analyses on the same workspace.
  options.out = dir.File("again");
  EXPECT_NE(AnalyzeClip(t.ws, t.ui, options, nullptr).code, 1);
}

TEST(Reliability, ARotationBetweenQuarterTurnsIsSaid) {
  TempDir dir;
  const SampleOptions sample;
  for (const int degrees : {0, 45, 37, 90}) {
    ClipFormat format = SampleClipFormat();
    format.container = "mp4";
    format.displayRotation = degrees;
    const std::string clip = dir.File("r" + std::to_string(degrees) + ".mp4");
    std::string error;
    ASSERT_TRUE(WriteClip(clip, format, sample.width, sample.height, sample.frames,
                          [&](int index, ImageBuffer& picture) { RenderSampleFrame(sample, index + 1, picture); }, &error))
        << error;
    TestWorkspace t;
    AnalyzeOptions options;
    options.video = clip;
    options.out = dir.File("out" + std::to_string(degrees));
    options.quiet = true;
    options.fit = AnalyzeOptions::Fit::Never;
    Analyze(t.ws, t.ui, options);
    const std::string warnings = Warnings(JsonOf(ReadFile(options.out + "/summary.json")));
    const bool said = warnings.find("which is no multiple of 90: its frames are analysed as stored") != std::string::npos;
    EXPECT_EQ(said, degrees % 90 != 0) << degrees << ": " << warnings;
    if (degrees % 90) EXPECT_NE(warnings.find("turned by " + std::to_string(degrees) + " degrees"), std::string::npos);
  }
}

TEST(Reliability, AClipTooLargeIsRefusedWithTheLimit) {
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  ClipFormat format;
  std::string error;
  ASSERT_TRUE(WriteClip(dir.File("big.avi"), format, 7680, 4320, 1, [](int, ImageBuffer&) {}, &error)) << error;
  const Ended e = Wait(Start({"analyze", dir.File("big.avi"), "--out", dir.File("out")}, dir.File("err.txt")));
  EXPECT_EQ(e.code, 1);
  EXPECT_NE(e.err.find("The frames of this video are 7680 x 4320 pixels. Zelvaro analyses frames of 16 to 8192 pixels "
                       "on each side and at most 8294400 pixels in all (3840 x 2160)."),
            std::string::npos)
      << e.err;
}

// An earlier batch's table given as a clip: the batch refuses before it removes anything.
TEST(Reliability, ABatchChecksItsClipsBeforeItRemovesTheEarlierTables) {
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("clip.avi"), SampleOptions{}, &error)) << error;
  const std::string out = dir.File("out");
  ASSERT_EQ(Wait(Start({"batch", dir.File("clip.avi"), "--out", out, "--quiet"}, dir.File("err.txt"))).code, 0);
  for (const char* table : {"pitches.csv", "pitches.json"}) {
    const std::string path = out + "/" + table, before = ReadFile(path);
    const Ended e = Wait(Start({"batch", dir.File("clip.avi"), path, "--out", out, "--quiet"}, dir.File("err.txt")));
    EXPECT_EQ(e.code, 1) << table;
    EXPECT_NE(e.err.find("the clip " + path + " is " + path + ", which this batch would replace"), std::string::npos)
        << e.err;
    EXPECT_EQ(ReadFile(path), before) << table;
  }
}

TEST(Reliability, PathsThatAreNoUtf8StayRecoverableInTheJson) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"/clips/pitch.avi", "/clips/pitch.avi"},
      {"/clips/caf\xc3\xa9.avi", "/clips/caf\xc3\xa9.avi"},      // UTF-8 stays as it is
      {"/clips/caf\xe9.avi", "/clips/caf\\xe9.avi"},              // Latin-1
      {"/a\\b.avi", "/a\\\\b.avi"},                                // a backslash is doubled
      {"/a\\xe9.avi", "/a\\\\xe9.avi"},                            // and so is never read as a byte
      {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},  // overlong, surrogate, past U+10FFFF
      {"\xf0\x9f\x98\x80\xe2\x82", "\xf0\x9f\x98\x80\\xe2\\x82"},  // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedPath(c.bytes), c.text) << c.text;

  PitchRow row;
  row.file = "/clips/caf\xe9.avi";
  row.folder = "/out/caf\xe9.zelvaro";
  const QJsonObject clip = JsonOf(PitchesJson({row}))["clips"].toArray()[0].toObject();
  EXPECT_EQ(clip["file"].toString().toStdString(), "/clips/caf\\xe9.avi");
  EXPECT_EQ(clip["folder"].toString().toStdString(), "/out/caf\\xe9.zelvaro");
  // The CSV holds the bytes as they are.
  EXPECT_NE(PitchesCsv({row}).find("/clips/caf\xe9.avi,"), std::string::npos);
}
