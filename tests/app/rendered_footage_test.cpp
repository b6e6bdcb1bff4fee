// `zelvaro analyze` with the defaults on rendered pitches with a physical truth: the development
// set beside the project (../shared/clips/rendered) and the clips under tests/fixtures/rendered.
// Each clip folder holds NAME.mp4 (or .mov) and NAME.<ext>.truth.json.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "app/analyze.h"
#include "support/fixtures.h"
#include "workspace/tables.h"

namespace fs = std::filesystem;

namespace {

struct RenderedClip {
  std::string name, video, truth;
  bool development = false;  // of the set beside the project, which the engine was mended on
};

std::vector<RenderedClip> RenderedClips() {
  std::vector<RenderedClip> clips;
  const fs::path source = ZELVARO_SOURCE_DIR;
  const fs::path development = source / ".." / "shared" / "clips" / "rendered";
  for (const fs::path& root : {development, source / "tests" / "fixtures" / "rendered"}) {
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;
    for (const fs::directory_entry& folder : fs::directory_iterator(root, error)) {
      if (!folder.is_directory()) continue;
      for (const char* ext : {".mp4", ".mov"}) {
        const fs::path video = folder.path() / (folder.path().filename().string() + ext);
        const fs::path truth = video.string() + ".truth.json";
        if (fs::exists(video) && fs::exists(truth))
          clips.push_back({folder.path().filename().string(), video.string(), truth.string(), root == development});
      }
    }
  }
  return clips;
}

QJsonObject ReadJson(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(path))).object();
}

// `zelvaro analyze CLIP` with the defaults into dir: the exit code, and the summary.
int AnalyseRendered(const RenderedClip& clip, const TempDir& dir, QJsonObject* summary) {
  TestWorkspace t;
  AnalyzeOptions options;
  options.video = clip.video;
  options.out = dir.File("out");
  options.quiet = true;
  const int code = Analyze(t.ws, t.ui, options);
  *summary = ReadJson(dir.File("out/summary.json"));
  return code;
}

}  // namespace

// A coach must never get a confident wrong number: a clip reconstructed with the defaults
// either has both speeds' ranges hold the truth or says in a warning why its ends are guesses.
TEST(RenderedFootage, EverySpeedShownHasItsTruthInItsRangeOrAWarning) {
  const std::vector<RenderedClip> clips = RenderedClips();
  if (clips.empty()) GTEST_SKIP() << "no rendered clips beside the project (../shared/clips/rendered) or in tests/fixtures/rendered";
  for (const RenderedClip& clip : clips) {
    TempDir dir;
    QJsonObject summary;
    AnalyseRendered(clip, dir, &summary);
    const QJsonObject truth = ReadJson(clip.truth);
    if (summary["release_speed_mps"].isNull()) continue;  // no speed shown
    const bool warned = !summary["warnings"].toArray().isEmpty();
    for (const char* end : {"release", "plate"}) {
      const double truthSpeed = truth[end].toObject()["speed_mps"].toDouble();
      const QJsonArray range = summary[QString(end) + "_speed_mps_range"].toArray();
      ASSERT_EQ(range.size(), 2) << clip.name;
      const bool holds = range[0].toDouble() <= truthSpeed && truthSpeed <= range[1].toDouble();
      EXPECT_TRUE(holds || warned) << clip.name << ": the " << end << " speed's range [" << range[0].toDouble()
                                   << ", " << range[1].toDouble() << "] misses the truth " << truthSpeed
                                   << " and no warning says so";
    }
  }
}

// The broadcast view's ends are the hand letting go of the ball and the ball reaching the
// plate, not the white sleeve that follows it nor the ball at rest in the glove: the speeds
// come within a few percent (they were 9 to 11 % off when a vanishing ball timed the plate).
// The development set's broadcast clips are reconstructed so; of our own renders (evening light,
// a white uniform, a batter, 1080p) some are not yet, and there a speed shown without a warning
// must still come within those few percent.
TEST(RenderedFootage, TheBroadcastViewsSpeedsComeNearTheTruth) {
  int looked = 0;
  for (const RenderedClip& clip : RenderedClips()) {
    const QJsonObject truth = ReadJson(clip.truth);
    if (truth["scene"].toString() != "broadcast") continue;
    ++looked;
    TempDir dir;
    QJsonObject summary;
    const int code = AnalyseRendered(clip, dir, &summary);
    if (clip.development) EXPECT_EQ(code, 0) << clip.name;
    const bool confident = code == 0 && summary["warnings"].toArray().isEmpty();
    if (!clip.development && !confident) continue;
    for (const char* end : {"release", "plate"}) {
      const double truthSpeed = truth[end].toObject()["speed_mps"].toDouble();
      const double speed = summary[QString(end) + "_speed_mps"].toDouble();
      EXPECT_LE(std::fabs(speed / truthSpeed - 1), 0.05) << clip.name << " " << end << ": " << speed << " against "
                                                         << truthSpeed;
    }
  }
  if (looked == 0) GTEST_SKIP() << "no rendered broadcast clips beside the project or in tests/fixtures/rendered";
}

// The bullpen view: a phone a few metres behind the rubber sees a ball of 9 pixels at the
// release shrink to 3 at the plate, over the pale stands first, where the white test loses it.
// The ball's motion follows it through its flight, and its end in the glove times the plate.
TEST(RenderedFootage, TheBullpenViewIsFollowedByTheBallsMotionThroughItsFlight) {
  int looked = 0;
  for (const RenderedClip& clip : RenderedClips()) {
    if (clip.name != "own_bp30" && clip.name != "own_bp120_eve") continue;
    ++looked;
    TempDir dir;
    QJsonObject summary;
    ::testing::internal::CaptureStderr();
    const int code = AnalyseRendered(clip, dir, &summary);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(code, 0) << clip.name;
    EXPECT_EQ(summary["route"].toString(), "followed by the ball's motion") << clip.name;
    EXPECT_NE(said.find("zelvaro: the ball was followed by its motion"), std::string::npos) << said;
    const QJsonObject truth = ReadJson(clip.truth);
    for (const char* end : {"release", "plate"}) {
      const double truthSpeed = truth[end].toObject()["speed_mps"].toDouble();
      const double speed = summary[QString(end) + "_speed_mps"].toDouble();
      EXPECT_LE(std::fabs(speed / truthSpeed - 1), 0.03) << clip.name << " " << end << ": " << speed << " against "
                                                         << truthSpeed;
      const QJsonArray range = summary[QString(end) + "_speed_mps_range"].toArray();
      EXPECT_TRUE(range[0].toDouble() <= truthSpeed && truthSpeed <= range[1].toDouble()) << clip.name << " " << end;
    }
    // Every presented frame with the ball visible in flight has a node on it, and no other
    // frame has one.
    TrackingTables tables;
    ASSERT_EQ(ImportTableText(tables, "Node Information", ReadFile(dir.File("out/node_information.txt"))), kImported);
    const int stride = summary["frame_stride"].toInt();
    int visible = 0, onBall = 0, offBall = 0;
    for (const QJsonValue& v : truth["per_frame"].toArray()) {
      const QJsonObject f = v.toObject();
      const int clipFrame = f["frame"].toInt();
      if ((clipFrame - 1) % stride != 0) continue;
      const float presented = float(1 + (clipFrame - 1) / stride);
      const QJsonObject ball = f["ball"].toObject();
      const bool seen = !ball.isEmpty() && ball["visible"].toBool();
      visible += seen;
      for (const CandidateRecord& n : tables.vtrNodeInformation) {
        if (n.Frame != presented) continue;
        const bool near = seen && std::hypot(n.X - ball["x"].toDouble(), n.Y - ball["y"].toDouble()) <=
                                      ball["r_px"].toDouble() + 2;
        (near ? onBall : offBall) += 1;
      }
    }
    EXPECT_GE(onBall * 10, visible * 9) << clip.name << ": " << onBall << " of " << visible;
    EXPECT_EQ(offBall, 0) << clip.name;
  }
  if (looked == 0) GTEST_SKIP() << "no rendered bullpen clips in tests/fixtures/rendered";
}
