// What a coach reads: the result line at the end of `analyze` and `batch`, and report.html in
// the results folder, each agreeing with summary.json.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/analyze.h"
#include "support/fixtures.h"
#include "support/processes.h"
#include "trace/sample_truth.h"

namespace fs = std::filesystem;

namespace {

QJsonObject Summary(const std::string& folder) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(folder + "/summary.json"))).object();
}

std::string OneDecimal(double v) { return QString::number(v, 'f', 1).toStdString(); }

// The text between `from` and the next `to` after position at ("" when there is none).
std::string Between(const std::string& page, const std::string& from, const std::string& to, size_t at = 0) {
  const size_t start = page.find(from, at);
  if (start == std::string::npos) return "";
  const size_t end = page.find(to, start + from.size());
  return end == std::string::npos ? "" : page.substr(start + from.size(), end - start - from.size());
}

// The text of the element with this id in the page ("" when there is none).
std::string ById(const std::string& page, const std::string& id) { return Between(page, "id=\"" + id + "\">", "<"); }

// Every embedded picture of the page by its id, decoded.
std::map<std::string, QImage> EmbeddedPictures(const std::string& page) {
  std::map<std::string, QImage> pictures;
  for (size_t at = page.find("<img id=\""); at != std::string::npos; at = page.find("<img id=\"", at + 1)) {
    const std::string id = Between(page, "<img id=\"", "\"", at);
    const std::string base64 = Between(page, "src=\"data:image/png;base64,", "\"", at);
    pictures[id] = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "PNG");
  }
  return pictures;
}

}  // namespace

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
    std::string error;
    ASSERT_TRUE(WriteSampleClip(dir.File("s.avi"), SampleOptions{}, &error)) << error;
  }
  TempDir dir;
};

TEST_F(Report, TheSamplesLineAndPageSayWhatItsSummarySays) {
  const std::string out = dir.File("s.zelvaro");
  const Ran run = Zelvaro("analyze " + dir.File("s.avi") + " --quiet");
  ASSERT_EQ(run.code, 0) << run.err;
  const QJsonObject s = Summary(out);
  auto mph = [&](const char* key) { return OneDecimal(s[key].toDouble()); };
  auto mphAt = [&](const char* key, int i) { return OneDecimal(s[key].toArray()[i].toDouble()); };
  // One line on stdout, the speeds as the summary has them, then the flight, the frames, the folder.
  EXPECT_EQ(run.out, "Release " + mph("release_speed_mph") + " mph (" + mphAt("release_speed_mph_range", 0) +
                         "\u2013" + mphAt("release_speed_mph_range", 1) + "), plate " + mph("plate_speed_mph") +
                         " mph; flight " + QString::number(s["flight_seconds"].toDouble(), 'f', 2).toStdString() +
                         " s; ball in 14 of 14 frames; results in " + out + "/\n");

  const std::string page = ReadFile(out + "/report.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(ById(page, "release-mph"), mph("release_speed_mph"));
  EXPECT_EQ(ById(page, "plate-mph"), mph("plate_speed_mph"));
  EXPECT_EQ(ById(page, "release-kmh"), OneDecimal(s["release_speed_mps"].toDouble() * 3.6));
  EXPECT_EQ(ById(page, "flight-seconds"), QString::number(s["flight_seconds"].toDouble(), 'f', 2).toStdString());
  EXPECT_NE(page.find("<h1>s.avi</h1>"), std::string::npos);
  EXPECT_NE(page.find("No warnings"), std::string::npos);
  EXPECT_NE(page.find("None: the analysis ran with the defaults."), std::string::npos);
  // Nothing from outside the page: every picture is inside it, and it decodes to the folder's own.
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
  EXPECT_EQ(page.find("src=\"file"), std::string::npos);
  const std::map<std::string, QImage> pictures = EmbeddedPictures(page);
  ASSERT_EQ(pictures.size(), 2u);
  const QImage bitmap(QString::fromStdString(out + "/result_picture.bmp"));
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(pictures.at("result-picture").convertToFormat(QImage::Format_RGB32),
            bitmap.convertToFormat(QImage::Format_RGB32));
  const QImage plot(QString::fromStdString(out + "/trajectory.png"));
  EXPECT_EQ(pictures.at("trajectory-plot").convertToFormat(QImage::Format_RGB32),
            plot.convertToFormat(QImage::Format_RGB32));

  // Two times, each named for what it is; the old name stays the tracked span's.
  EXPECT_EQ(s["tracked_ms"].toInt(), 433);
  EXPECT_EQ(s["flight_ms"].toInt(), s["tracked_ms"].toInt());
  const std::string csv = ReadFile(out + "/3d_coordinate.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "t_ms,x_m,y_m,z_m,speed_mph,speed_kmh");
  // The first row's speed is the release's.
  const std::string first = csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n') - 1);
  EXPECT_EQ(first.rfind("0,1.6106,2.8846,1.4752," +
                            QString::number(s["release_speed_mph"].toDouble(), 'f', 2).toStdString() + ",", 0),
            0u)
      << first;

  // --json: the summary itself instead of the line.
  const Ran json = Zelvaro("analyze " + dir.File("s.avi") + " --quiet --json");
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.out, ReadFile(out + "/summary.json"));
}

TEST_F(Report, ANoRouteClipSaysSoAndWhatToTryOnTheLineAndThePage) {
  // A search region below the ball's path, and no fit to move it.
  const std::string out = dir.File("none");
  const Ran run = Zelvaro("analyze " + dir.File("s.avi") + " --no-fit --quiet --out " + out +
                          " --set m_fSearchRegion.fTop=0.05 --set m_fSearchRegion.fBottom=0 --set m_nIntensityThreshold=140");
  ASSERT_EQ(run.code, 3) << run.err;
  EXPECT_EQ(run.out.rfind("No route found: the ball could not be followed through the clip; results in " + out +
                              "/. Try it without --no-fit",
                          0),
            0u)
      << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
  const std::string page = ReadFile(out + "/report.html");
  EXPECT_NE(page.find("No route found"), std::string::npos);
  EXPECT_NE(page.find("Fit to Clip"), std::string::npos);
  EXPECT_TRUE(EmbeddedPictures(page).empty());
  // The settings by their labels, with their defaults.
  EXPECT_NE(page.find("<td>Search region, top edge</td><td>0.05</td><td>0.8</td><td>set by hand</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td>Intensity Threshold (color)</td><td>140</td><td>150</td>"), std::string::npos);
}

TEST_F(Report, ABatchPrintsALinePerClipAndEveryFolderHasItsPage) {
  const std::string out = dir.File("batch");
  const Ran run = Zelvaro("batch " + dir.File("s.avi") + " " + dir.File("missing.avi") + " " + dir.File("s.avi") +
                          " --jobs 2 --out " + out);
  EXPECT_EQ(run.code, 1) << run.err;
  // One line each, in the order they finish: the clip's name, then what analyze would say.
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << run.out;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines[0], dir.File("missing.avi") + ": not analysed: cannot open the video " + dir.File("missing.avi") +
                          ": No such file or directory");
  for (const char* folder : {"s.zelvaro", "s-2.zelvaro"}) {
    const std::string clipOut = out + "/" + folder;
    const QJsonObject s = Summary(clipOut);
    const std::string line = dir.File("s.avi") + ": Release " + OneDecimal(s["release_speed_mph"].toDouble()) + " mph";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(line, 0) == 0 && l.size() > clipOut.size() && l.substr(l.size() - clipOut.size() - 1) == clipOut + "/";
    })) << folder << ": " << run.out;
    EXPECT_EQ(ById(ReadFile(clipOut + "/report.html"), "release-mph"), OneDecimal(s["release_speed_mph"].toDouble()));
  }
  // The progress stays on stderr.
  EXPECT_NE(run.err.find("batch: 3 clips:"), std::string::npos) << run.err;
  const std::string table = ReadFile(out + "/pitches.csv");
  EXPECT_NE(table.find(",flight_ms,tracked_ms,release_seconds,plate_seconds,flight_seconds,"), std::string::npos);
}

// The line's answer follows what the analysis came to: speeds a pitcher throws are the answer,
// others are said to be untrustworthy, and a flight the clip's clock cannot time has none.
TEST(ResultLineOf, TellsTheAnswerOnlyWhereThereIsOne) {
  ClipAnalysis flight;
  flight.code = 0;
  flight.speeds.valid = true;
  flight.speeds.release = 38.0f;
  flight.speeds.releaseLow = 36.0f;
  flight.speeds.releaseHigh = 40.0f;
  flight.speeds.plate = 34.5f;
  flight.speeds.flightSeconds = 0.43;
  flight.run.nodes = 12;
  flight.run.firstFrame = 9;
  flight.run.lastFrame = 22;
  ClipAnalysis fast = flight;
  fast.speeds.release = 66.6f;  // 149 mph
  ClipAnalysis unusable = flight;
  unusable.code = 3;
  unusable.timingUnusable = true;
  const struct {
    const ClipAnalysis* clip;
    const char* line;
  } cases[] = {
      {&flight, "Release 85.0 mph (80.5\u201389.5), plate 77.2 mph; flight 0.43 s; ball in 12 of 14 frames; results in p.zelvaro/"},
      {&fast, "The speed could not be trusted: no pitcher throws the 149.0 mph measured; flight 0.43 s; ball in 12 of 14 "
              "frames; results in p.zelvaro/"},
      {&unusable, "The ball's route was found, but the clip's clock cannot time it (its time stamps and its rate "
                  "disagree); results in p.zelvaro/."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResultLine(*c.clip, "p.mp4", "p.zelvaro", AnalyzeOptions::Fit::WhenNeeded), c.line);
}
