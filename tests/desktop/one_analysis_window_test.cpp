// The window's automatic run is the analysis `zelvaro analyze` makes: the same fit, the same
// stabilisation, the same speeds; and the window's own flows around it (the dialog, another
// clip, the panel while the replay runs, Save Results) keep the open clip and the result safe.
// Driven with the mouse and the keyboard, as a coach drives it.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "desktop/control_ids.h"
#include "desktop/result_panel.h"
#include "desktop/window_fixture.h"
#include "trace/sample_truth.h"
#include "trace/trace.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

namespace {

class OneAnalysis : public WindowTest {
 protected:
  std::string Clip(const char* name, const SampleOptions& options) {
    const std::string path = dir.File(name);
    std::string error;
    EXPECT_TRUE(WriteSampleClip(path, options, &error)) << error;
    return path;
  }
  // Automatic with the file dialog answered by path ("" cancels it) and No to both questions.
  void RunAutomatic(const std::string& path, QStringList* shown = nullptr) {
    ModalScript user;
    user.File(QString::fromStdString(path)).Box(QMessageBox::No).Box(QMessageBox::No);
    Click(4);
    EXPECT_TRUE(user.Done()) << user.shown.join(" | ").toStdString();
    if (shown) *shown = user.shown;
  }
  void OpenWithCtrlO(const std::string& path) {
    ModalScript user;
    user.File(QString::fromStdString(path));
    QApplication::setActiveWindow(&window());
    QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(user.Done());
  }
};

QJsonObject AnalyzeOnTheCommandLine(const std::string& clip, const std::string& out) {
  const char* bin = std::getenv("ZELVARO_BIN");
  if (!bin) return {};
  const std::string command = std::string(bin) + " analyze " + clip + " --out " + out + " --quiet";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(out + "/summary.json"))).object();
}

SampleOptions HandHeld() {
  SampleOptions s;
  s.shakePixels = 8;
  s.shakeSeed = 2;
  s.edges = true;
  return s;
}

SampleOptions Wide() {
  SampleOptions s;
  s.width = 1280, s.height = 720;
  EXPECT_TRUE(SetSampleRate(s, 60000, 1001));
  s.sceneZoom = 0.8, s.sceneShiftX = 0.1, s.sceneShiftY = 0.05;
  return s;
}

}  // namespace

// A hand-held clip (the fit turns the stabilisation on), a 1280 x 720 one (the fit sets the
// window and the region) and a rendered broadcast pitch (the fit sets the filter's element,
// which the window's own controls show and every step reads back): the window ends with the
// nodes, the speeds and the settings, with their origins, that analyze writes, and its panel
// says what was fitted in one line.
TEST_F(OneAnalysis, TheWindowGivesWhatAnalyzeGives) {
  if (!std::getenv("ZELVARO_BIN")) GTEST_SKIP() << "ZELVARO_BIN is not set";
  const struct {
    const char* name;
    SampleOptions sample;
    const char* fitted;  // found in the panel's line of the fit
    bool rendered = false;  // a fixture of tests/fixtures/rendered rather than a drawn clip
  } cases[] = {{"handheld.avi", HandHeld(), "stabilised"},
               {"wide.avi", Wide(), "window "},
               {"own_bc30", {}, "element 2 x 2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clip = c.rendered ? std::string(ZELVARO_SOURCE_DIR) + "/tests/fixtures/rendered/" + c.name + "/" + c.name + ".mp4"
                                        : Clip(c.name, c.sample);
    const QJsonObject cli = AnalyzeOnTheCommandLine(clip, dir.File(std::string(c.name) + ".out"));
    ASSERT_EQ(cli["result"].toString(), "reconstructed");
    RunAutomatic(clip);
    ASSERT_EQ(window().StatusText(0), "Completed");
    EXPECT_EQ(qint64(ws().tables.vtrNodeInformation.size()), cli["nodes"].toInteger());
    const QJsonObject settings = cli["settings"].toObject();
    EXPECT_FALSE(settings.isEmpty());
    for (const QString& name : settings.keys()) {
      std::string value;
      ASSERT_TRUE(GetParameter(ws(), name.toStdString(), &value)) << name.toStdString();
      EXPECT_EQ(value, settings[name].toObject()["value"].toString().toStdString()) << name.toStdString();
      EXPECT_EQ(ws().m_settingOrigins[name.toStdString()], settings[name].toObject()["origin"].toString().toStdString())
          << name.toStdString();
    }
    const QString panel = window().Results()->Text();
    const QString release = QString::number(cli["release_speed_mph"].toDouble(), 'f', 1);
    EXPECT_TRUE(panel.startsWith("Release " + release + " mph")) << panel.toStdString();
    EXPECT_TRUE(panel.contains("; fitted to the clip: ")) << panel.toStdString();
    EXPECT_TRUE(panel.contains(c.fitted)) << panel.toStdString();
    EXPECT_FALSE(panel.contains("m_b") || panel.contains("m_n") || panel.contains("m_f")) << panel.toStdString();
    // Saved, so that the next clip opens without a question.
    ModalScript save;
    save.File(QString::fromStdString(dir.File(std::string(c.name) + ".saved")));
    QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);
    EXPECT_TRUE(save.Done());
  }
}

// The settings fitted to one clip are not the next clip's: the built-in sample after a fitted
// 1280 x 720 clip is analysed with the defaults again, and finds its flight.
TEST_F(OneAnalysis, ASecondClipAfterAFittedOneStartsFromTheDefaults) {
  RunAutomatic(Clip("wide.avi", Wide()));
  ASSERT_EQ(window().StatusText(0), "Completed");
  ASSERT_EQ(ws().m_settingOrigins["m_nSearchWindowSize"], "fitted");
  ModalScript save;
  save.File(QString::fromStdString(dir.File("wide.saved")));
  QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);

  RunAutomatic(SampleClip());
  EXPECT_EQ(window().StatusText(0), "Completed");
  EXPECT_EQ(ws().m_nSearchWindowSize, 14);
  EXPECT_TRUE(ws().m_settingOrigins.empty());
  EXPECT_FALSE(ws().tables.vtr3DCoordinate.empty());
  const QString panel = window().Results()->Text();
  EXPECT_FALSE(panel.contains("itted")) << panel.toStdString();
}

// Automatic's dialog opens on the open clip: cancelled, the run is that clip's, from its first
// frame, and Save Results writes it under its own name.
TEST_F(OneAnalysis, CancellingAutomaticsDialogRunsTheOpenClipAndSaveWritesIt) {
  const std::string clip = SampleClip();
  OpenWithCtrlO(clip);
  Click(kIdStep);  // a frame on: the run still starts at the first
  QString selected;
  ModalScript user;
  user.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    selected = dialog->selectedFiles().value(0);
    dialog->reject();
  });
  user.Box(QMessageBox::No).Box(QMessageBox::No);
  Click(4);
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(selected, QString::fromStdString(clip));
  EXPECT_EQ(window().StatusText(0), "Completed");
  EXPECT_EQ(ws().m_szVideoFile, clip);
  EXPECT_EQ(qobject_cast<QLabel*>(window().Control(1002))->text(), QString::fromStdString(clip));
  ASSERT_FALSE(ws().tables.vtr3DCoordinate.empty());

  const std::string folder = dir.File("saved");
  ModalScript save;
  save.File(QString::fromStdString(folder));
  QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(save.Done());
  EXPECT_EQ(window().StatusText(0), QString::fromStdString("Results saved in " + folder));
  const QJsonObject summary =
      QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(folder + "/summary.json"))).object();
  EXPECT_EQ(summary["video"].toString().toStdString(), clip);
  EXPECT_EQ(summary["result"].toString(), "reconstructed");
}

// While the replay loops after "Completed", the panel already gives the speeds.
TEST_F(OneAnalysis, ThePanelShowsTheSpeedsWhileTheReplayRuns) {
  viewerTicks = 1000;  // the replay runs until the test ends it
  QString duringReplay;
  bool viewerRunning = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (window().StatusText(0) != "Completed" || !duringReplay.isEmpty()) return;
    duringReplay = window().Results()->Text();
    viewerRunning = ws().m_bViewerShown;
    QTest::keyClick(&window(), Qt::Key_Escape);  // ends the replay
  });
  watch.start(50);
  RunAutomatic(SampleClip());
  EXPECT_TRUE(viewerRunning);
  EXPECT_TRUE(duringReplay.startsWith("Release ")) << duringReplay.toStdString();
}

// Another clip over an unsaved result asks first; No keeps the clip and its result, Yes opens
// the other. A file that then fails to open leaves the open clip open.
TEST_F(OneAnalysis, OpeningAnotherClipOverAnUnsavedResultAsksFirst) {
  RunAutomatic(SampleClip());
  ASSERT_TRUE(window().HasUnsavedResult());
  const std::string other = Clip("other.avi", SampleOptions{});
  const size_t rows = ws().tables.vtr3DCoordinate.size();
  {
    ModalScript user;
    user.File(QString::fromStdString(other)).Box(QMessageBox::No);
    Click(kIdBrowse);
    EXPECT_TRUE(user.Done());
    ASSERT_EQ(user.shown.size(), 2);
    EXPECT_EQ(user.shown[1], "Open another clip? The analysis has not been saved.");
    EXPECT_EQ(ws().m_szVideoFile, SampleClip());
    EXPECT_EQ(ws().tables.vtr3DCoordinate.size(), rows);
    EXPECT_TRUE(window().HasUnsavedResult());
  }
  {
    // A file that is no video: asked first, then it fails, and the sample and its result stay.
    const std::string notVideo = dir.File("notes.avi");
    WriteFile(notVideo, "this is not a video");
    ModalScript user;
    user.File(QString::fromStdString(notVideo)).Box(QMessageBox::Yes).Box(QMessageBox::Ok);
    Click(kIdBrowse);
    EXPECT_TRUE(user.Done());
    EXPECT_TRUE(ws().m_bVideoOpen);
    EXPECT_EQ(ws().m_szVideoFile, SampleClip());
    EXPECT_EQ(ws().tables.vtr3DCoordinate.size(), rows);
    EXPECT_TRUE(window().Results()->Text().startsWith("Release ")) << window().Results()->Text().toStdString();
  }
  ModalScript user;
  user.File(QString::fromStdString(other)).Box(QMessageBox::Yes);
  Click(kIdBrowse);
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(ws().m_szVideoFile, other);
  EXPECT_TRUE(ws().tables.vtr3DCoordinate.empty());
  EXPECT_FALSE(window().HasUnsavedResult());
}

// Save Results clears the folder's earlier outputs first: a clip without a route saved where a
// flight was saved leaves no plot of that flight beside its summary.
TEST_F(OneAnalysis, SaveResultsLeavesNothingOfAnotherClip) {
  const std::string folder = dir.File("results");
  RunAutomatic(SampleClip());
  ModalScript first;
  first.File(QString::fromStdString(folder));
  QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(folder + "/trajectory.png"));

  const std::string empty = dir.File("empty.avi");
  std::string error;
  ASSERT_TRUE(WriteClip(empty, SampleClipFormat(), 160, 120, 12,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  ModalScript user;
  user.File(QString::fromStdString(empty)).Box(QMessageBox::No).Box(QMessageBox::Ok);
  Click(4);
  ASSERT_EQ(window().StatusText(0), "No route found");
  ModalScript second;
  second.File(QString::fromStdString(folder));
  QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(second.Done());
  EXPECT_FALSE(fs::exists(folder + "/trajectory.png"));
  const QJsonObject summary =
      QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(folder + "/summary.json"))).object();
  EXPECT_EQ(summary["result"].toString(), "no route found");
  EXPECT_EQ(summary["video"].toString().toStdString(), empty);
}

// The panel's flight time is the one the speeds come from; a flight timed far too short gives a
// speed no pitcher throws, which the panel does not give as the pitch's speed.
TEST_F(OneAnalysis, ThePanelTellsTheTimedFlightAndDistrustsASpeedNoPitcherThrows) {
  RunAutomatic(SampleClip());
  ASSERT_EQ(window().StatusText(0), "Completed");
  const FlightSpeeds timed = ReleaseAndPlateSpeeds(ws());
  ASSERT_TRUE(timed.valid);
  const QString panel = window().Results()->Text();
  EXPECT_TRUE(panel.contains("Flight time: " + QString::number(timed.flightSeconds, 'f', 3) + " s"))
      << panel.toStdString();

  // The plate reached in a third of the time: three times the speed.
  FlightTiming& t = ws().m_flightTiming;
  ASSERT_TRUE(t.valid);
  for (double* s : {&t.plate.seconds, &t.plate.earliest, &t.plate.latest})
    *s = t.release.seconds + (*s - t.release.seconds) / 3;
  const ResultTexts texts = ResultTextsOf(ws(), RunOutcome::Reconstructed, 0);
  EXPECT_EQ(texts.headline, "The speed could not be trusted: no pitcher throws it.");
  bool told = false;
  for (const std::string& w : texts.warnings) told |= w.find("lies outside the 40 to 110 mph a pitcher throws") != std::string::npos;
  EXPECT_TRUE(told);
}
