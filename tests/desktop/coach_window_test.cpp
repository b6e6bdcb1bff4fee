// The window as a coach uses it: the result in plain sight, plain messages, keys that cannot
// lose the work, and a view that grows with the screen. Driven with keys and the mouse.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QOpenGLContext>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <filesystem>
#include <sys/wait.h>

#include "app/analyze.h"
#include "desktop/display_widgets.h"
#include "desktop/plain_messages.h"
#include "desktop/result_panel.h"
#include "desktop/updown.h"
#include "desktop/window_fixture.h"
#include "video/clip_writer.h"
#include "video/sample.h"
#include "workspace/parameters.h"
#include "viewer/example_pitch.h"

#ifdef ZELVARO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace fs = std::filesystem;

namespace {

QJsonObject Summary(const std::string& folder) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(folder + "/summary.json"))).object();
}

QString OneDecimal(double v) { return QString::number(v, 'f', 1); }

// summary.json without the run's own timing, which no two runs share.
std::string SummaryWithoutSeconds(const std::string& folder) {
  QJsonObject o = Summary(folder);
  o.remove("seconds");
  return QJsonDocument(o).toJson().toStdString();
}

// The clip as the user chooses it: the file dialog answered with its path.
void RunAutomaticallyWithEnter(CTrackingDlg& window, ModalScript& user, const std::string& clip) {
  user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::No);
  QApplication::setActiveWindow(&window);
  QTest::keyClick(window.focusWidget(), Qt::Key_Return);
}

class CoachWindow : public WindowTest {};

// The panel's line of settings: what differs from the start-up defaults, by the names the
// controls and the sheet give them; the display's own members and the clip's frame rate are no
// settings of the analysis.
TEST(ResultTexts, NameTheSettingsThatDifferFromTheDefaults) {
  auto ws = std::make_unique<Workspace>();
  EXPECT_TRUE(ChangedSettings(*ws).empty());
  ws->m_nIntensityThreshold = 140;
  ws->m_fSearchRegion.fTop = 0.75f;
  ws->m_nScale = 50;
  ws->m_fFrameRate = 59.94f;
  ws->m_fPitcherMark.fBottom = 0.001f;
  // Numbers as a reader takes them in, not every digit of a single-precision float.
  EXPECT_EQ(ChangedSettings(*ws), (std::vector<std::string>{"Intensity Threshold (color): 140 (default 150)",
                                                           "Search region, top edge 0.75 (default 0.8)",
                                                           "Pitcher mark, bottom edge 0.001 (default 0.1)"}));
  // Before any run the panel says nothing of them; a run without a route says what to try.
  EXPECT_TRUE(ResultTextsOf(*ws, RunOutcome::NotRun, 0).headline.empty());
  const ResultTexts none = ResultTextsOf(*ws, RunOutcome::NoRoute, 30);
  EXPECT_EQ(none.headline, "No ball path was found in this clip.");
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.facts.back().rfind("Settings that differ from the defaults: Intensity Threshold", 0), 0u);
}

// A flight of fourteen nodes at 29.97 frames a second whose 3D table ends at lastMs.
std::unique_ptr<Workspace> FourteenNodeFlight(int lastMs) {
  auto ws = std::make_unique<Workspace>();
  ws->m_fFrameRate = 29.97f;
  for (int frame = 20; frame <= 33; ++frame) {
    ws->tables.vtrNodeInformation.push_back({frame - 20, float(frame), 100.0f + 10 * (frame - 20), 120.0f});
    ws->tables.vtrSplineCoordinate.push_back({100.0f + 10 * (frame - 20), 120.0f, float(frame)});
  }
  ws->tables.vtr3DCoordinate.push_back({1.5f, 1.8f, 0.0f, 0});
  ws->tables.vtr3DCoordinate.push_back({1.0f, 1.0f, 18.0f, lastMs});
  return ws;
}

// A flight the clip's clock cannot time (here 234 ms backwards, as two joined camera segments
// give) shows no speed and no flight time in the panel, as analyze writes none: it says why.
TEST(ResultTexts, AFlightTheClipsClockCannotTimeShowsNoSpeed) {
  const auto ws = FourteenNodeFlight(-234);
  const ResultTexts texts = ResultTextsOf(*ws, RunOutcome::Reconstructed, 40);
  EXPECT_TRUE(texts.found);
  EXPECT_EQ(texts.headline, "The clip's clock cannot time this flight: no speed can be told from it.");
  ASSERT_FALSE(texts.warnings.empty());
  EXPECT_NE(texts.warnings.front().find("the clip's timing is unusable"), std::string::npos) << texts.warnings.front();
  for (const std::string& fact : texts.facts) EXPECT_EQ(fact.find("Flight time"), std::string::npos) << fact;
}

// A route followed by the ball's motion says so among the facts, as analyze says it on stderr;
// the white test's route says nothing of it.
TEST(ResultTexts, ARouteFollowedByTheBallsMotionSaysSo) {
  const auto ws = FourteenNodeFlight(430);
  const auto says = [&] {
    const ResultTexts texts = ResultTextsOf(*ws, RunOutcome::Reconstructed, 40);
    for (const std::string& fact : texts.facts)
      if (fact.rfind("The ball was followed by its motion", 0) == 0) return true;
    return false;
  };
  EXPECT_FALSE(says());
  ws->m_bFollowedByMotion = true;
  EXPECT_TRUE(says());
}

// The first sentence of a chain of boxes: the most particular cause wins, whatever its place.
TEST(PlainSentence, NamesTheMostParticularCauseOfAChain) {
  const std::string failed = "Failed Command!\r\n\r\nHResult:\t\t0xA0FF0002\r\nDetail:\t\t";
  const struct {
    std::vector<std::string> texts;
    const char* begins;  // empty: no plainer way of saying it
  } cases[] = {
      {{failed + "Invalid data found when processing input\r\nCommand:\tavformat_open_input(...)",
        failed + "Unspecified error\r\nCommand:\tVideoControl_ConfigureFileFFmpeg(wFile)", "Please Select a File First!"},
       "This file is not a video Zelvaro can read."},
      {{failed + "No such file or directory\r\nCommand:\tavformat_open_input(...)",
        failed + "Unspecified error\r\nCommand:\tVideoControl_ConfigureFileFFmpeg(wFile)"},
       "This file is no longer there."},
      {{"The frames of this video are 8000 x 8000 pixels.", failed + "x\r\nCommand:\tVideoControl_ConfigureFileFFmpeg(wFile)"},
       "The pictures of this video are too small or too large"},
      {{"Please Select a File First!"}, "Open a video first"},
      {{"Error in spline vector!"}, "No ball path was found. Try Configure, or Fit to Clip."},
      {{"Error File Format!"}, "This file is not a table Zelvaro wrote."},
      {{failed + "Unspecified error\r\nCommand:\tD3D_Initialization(host)"}, "Zelvaro could not finish this step."},
      {{"Action Aborted by User!"}, ""},
      {{"Do you want to amend the result?"}, ""},
  };
  for (const auto& c : cases) {
    const std::string sentence = PlainSentenceFor(c.texts);
    SCOPED_TRACE(c.texts.front());
    EXPECT_EQ(sentence.rfind(c.begins, 0), 0u) << sentence;
    if (!*c.begins) {
      EXPECT_EQ(sentence, "");
    }
    EXPECT_EQ(IsFailureText(c.texts.front()), *c.begins != 0);
  }
}

TEST_F(CoachWindow, TheRunShowsTheSummarysSpeedsSavesWhatAnalyzeWritesAndEscAsksBeforeLosingIt) {
  const char* bin = std::getenv("ZELVARO_BIN");
  if (!bin) GTEST_SKIP() << "ZELVARO_BIN is not set";
  const std::string clip = SampleClip();
  const std::string cli = dir.File("cli");
  const std::string command = std::string(bin) + " analyze " + clip + " --out " + cli + " --quiet";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  // The focus starts on "&Automatic": Enter runs it, as the help says.
  EXPECT_EQ(window().focusWidget(), window().Control(4));
  ModalScript user;
  RunAutomaticallyWithEnter(window(), user, clip);
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000)) << user.shown.join(" | ").toStdString();
  EXPECT_EQ(window().StatusText(1), "");

  // The panel gives the summary's speeds, in mph and km/h.
  const QJsonObject summary = Summary(cli);
  const QString panel = window().Results()->Text();
  const double release = summary["release_speed_mps"].toDouble(), plate = summary["plate_speed_mps"].toDouble();
  EXPECT_TRUE(panel.contains("Release " + OneDecimal(summary["release_speed_mph"].toDouble()) + " mph (" +
                             OneDecimal(release * 3.6) + " km/h)"))
      << panel.toStdString();
  EXPECT_TRUE(panel.contains("Plate " + OneDecimal(summary["plate_speed_mph"].toDouble()) + " mph (" +
                             OneDecimal(plate * 3.6) + " km/h)"))
      << panel.toStdString();
  EXPECT_TRUE(panel.contains(QString("Nodes: %1").arg(summary["nodes"].toInt()))) << panel.toStdString();
  // The flight time is the one the speeds were timed from.
  EXPECT_TRUE(panel.contains("Flight time: " + QString::number(summary["flight_seconds"].toDouble(), 'f', 3) + " s"))
      << panel.toStdString();
  EXPECT_FALSE(window().Results()->findChild<QLabel*>("resultPlot")->pixmap().isNull());
  EXPECT_TRUE(window().HasUnsavedResult());

  // Esc asks; No (the default, so Enter) keeps the window and the result.
  ModalScript keep;
  QString defaultButton;
  keep.Then([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    QTest::keyClick(box, Qt::Key_Return);
  });
  QApplication::setActiveWindow(&window());
  QTest::keyClick(&window(), Qt::Key_Escape);
  EXPECT_TRUE(keep.Done());
  EXPECT_EQ(keep.shown, QStringList{"Quit Zelvaro? The analysis has not been saved."});
  EXPECT_EQ(defaultButton, "&No");
  EXPECT_TRUE(window().isVisible());

  // "Save Results..." writes the folder analyze writes, file for file.
  const std::string saved = dir.File("saved");
  ModalScript save;
  save.File(QString::fromStdString(saved));
  QTest::mouseClick(window().Results()->SaveButton(), Qt::LeftButton);
  EXPECT_TRUE(save.Done());
  EXPECT_EQ(window().StatusText(0), QString::fromStdString("Results saved in " + saved));
  for (const std::string& name : AnalysisOutputNames()) {
    SCOPED_TRACE(name);
    if (name == "summary.json") {
      EXPECT_EQ(SummaryWithoutSeconds(saved), SummaryWithoutSeconds(cli));
    } else {
      EXPECT_EQ(ReadFile(saved + "/" + name), ReadFile(cli + "/" + name));
    }
  }
  EXPECT_FALSE(window().HasUnsavedResult());

  // Saved, Esc quits at once.
  ModalScript none;
  QApplication::setActiveWindow(&window());
  QTest::keyClick(&window(), Qt::Key_Escape);
  EXPECT_TRUE(none.shown.isEmpty());
  EXPECT_FALSE(window().isVisible());
}

TEST_F(CoachWindow, SavingWhereNothingCanBeWrittenSaysSoAndKeepsTheResultUnsaved) {
  ModalScript open;
  open.File(QString::fromStdString(SampleClip()));
  Click(1001);
  FillExamplePitch(ws());
  Click(1099);  // any command brings the panel up to date
  ASSERT_TRUE(window().MenuAction(kMenuSaveResults)->isEnabled());
  WriteFile(dir.File("file"), "x");
  const std::string folder = dir.File("file/results");  // under a file: no folder can be made
  ModalScript user;
  QString details;
  user.File(QString::fromStdString(folder)).Then([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    details = box->detailedText();
    box->button(QMessageBox::Ok)->click();
  });
  QApplication::setActiveWindow(&window());
  QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(user.Done());
  ASSERT_EQ(user.shown.size(), 2);
  EXPECT_EQ(user.shown[0], "Zelvaro - Save Results...");
  EXPECT_EQ(user.shown[1], "The results could not be saved there. Choose another folder.");
  EXPECT_TRUE(details.contains(QString::fromStdString(folder))) << details.toStdString();
  EXPECT_EQ(ReadFile(dir.File("file")), "x");
  EXPECT_TRUE(window().HasUnsavedResult());
}

// Yes to the question ends the program as a quit does: the application's loop returns 0.
TEST_F(CoachWindow, YesToTheQuitQuestionEndsTheProgramWith0) {
  FillExamplePitch(ws());
  ModalScript user;
  user.Box(QMessageBox::Yes);
  QTimer::singleShot(50, [this] {
    QApplication::setActiveWindow(&window());
    QTest::keyClick(&window(), Qt::Key_Escape);
  });
  QTimer guard;  // gone with this test, so that it ends no later test's event loops
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(7); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown, QStringList{"Quit Zelvaro? The analysis has not been saved."});
  EXPECT_FALSE(window().isVisible());
}

TEST_F(CoachWindow, AFileThatIsNoVideoGivesOnePlainBoxWithTheDetailsBehindAButton) {
  const std::string fake = dir.File("notes.mp4");
  WriteFile(fake, "Monday: long toss. Tuesday: bullpen, 30 pitches.\n");
  ModalScript user;
  QString details;
  bool detailsShown = false;
  user.File(QString::fromStdString(fake)).Then([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    details = box->detailedText();
    for (QAbstractButton* b : box->buttons())
      if (b->text().startsWith("Show Details")) QTest::mouseClick(b, Qt::LeftButton);
    auto* text = box->findChild<QTextEdit*>();
    detailsShown = text && text->isVisible();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  Click(1001);
  EXPECT_TRUE(user.Done());
  ASSERT_EQ(user.shown.size(), 2);
  EXPECT_TRUE(user.shown[1].startsWith("This file is not a video Zelvaro can read.")) << user.shown[1].toStdString();
  EXPECT_TRUE(detailsShown);
  EXPECT_TRUE(details.contains("Failed Command!"));
  EXPECT_TRUE(details.contains("HResult:"));
  EXPECT_TRUE(details.contains("VideoControl_ConfigureFileFFmpeg(wFile)"));
  EXPECT_EQ(control<QLabel>(1002)->text(), "<no file selected>");
  EXPECT_FALSE(ws().m_bVideoOpen);
}

TEST_F(CoachWindow, AWmvClipOpensAndRuns) {
  if (!HasEncoder("wmv2")) GTEST_SKIP() << "no wmv2 encoder";
  const std::string clip = dir.File("pitch.wmv");
  ClipFormat format;
  format.codec = "wmv2";
  format.pixelFormat = "yuv420p";
  format.container = "asf";
  std::string error;
  const SampleOptions sample;
  ASSERT_TRUE(WriteClip(clip, format, sample.width, sample.height, sample.frames,
                        [&](int i, ImageBuffer& p) { RenderSampleFrame(sample, i + 1, p); }, &error))
      << error;
  ModalScript user;
  RunAutomaticallyWithEnter(window(), user, clip);
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000)) << user.shown.join(" | ").toStdString();
  EXPECT_EQ(user.shown[1], "Do You Want to Configure the Analysis?");
  EXPECT_FALSE(ws().tables.vtr3DCoordinate.empty());
  EXPECT_TRUE(window().Results()->Text().startsWith("Release ")) << window().Results()->Text().toStdString();
}

TEST_F(CoachWindow, AClipWithoutABallEndsInNoRouteFound) {
  const std::string clip = dir.File("empty.avi");
  std::string error;
  ASSERT_TRUE(WriteClip(clip, SampleClipFormat(), 160, 120, 12,
                        [](int, ImageBuffer& p) { std::fill(p.bytes.begin(), p.bytes.end(), 60); }, &error))
      << error;
  {
    ModalScript user;
    // The fit is tried by itself; the run ends in one box that says what was tried.
    user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::Ok);
    Click(4);
    EXPECT_TRUE(user.Done());
    ASSERT_EQ(user.shown.size(), 3) << user.shown.join(" | ").toStdString();
    EXPECT_EQ(user.shown[0], "Zelvaro - Open Video File...");
    EXPECT_EQ(user.shown[1], "Do You Want to Configure the Analysis?");
    EXPECT_TRUE(user.shown[2].startsWith("No ball path was found in this clip.\n\nTried: The settings in use; the fit "
                                         "found nothing to change: no moving ball was found"))
        << user.shown[2].toStdString();
  }
  EXPECT_EQ(window().StatusText(0), "No route found");
  EXPECT_EQ(viewersEnded, 0);
  EXPECT_TRUE(window().Results()->Text().startsWith("No ball path was found in this clip."));
  EXPECT_FALSE(window().HasUnsavedResult());

  // Another clip clears what the panel said.
  ModalScript next;
  next.File(QString::fromStdString(SampleClip()));
  Click(1001);
  EXPECT_TRUE(next.Done());
  EXPECT_EQ(ws().m_szVideoFile, SampleClip());
  EXPECT_TRUE(window().Results()->Text().startsWith("Open a clip and press Automatic"))
      << window().Results()->Text().toStdString();
}

TEST_F(CoachWindow, WithoutAVideoPlayAnalyzeContinuouslyAndExportSaySoOrDoNothing) {
  Click(1004);
  EXPECT_EQ(control<QPushButton>(1004)->text(), "&Play");
  for (int id : {1033, 1111}) {
    SCOPED_TRACE(id);
    ModalScript user;
    user.Box(QMessageBox::Ok);
    Click(id);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(user.shown, QStringList{"Open a video first: press Browse or Automatic and choose a clip."});
  }
  EXPECT_FALSE(control<QAbstractButton>(1033)->isChecked());
  EXPECT_NE(window().StatusText(0), "Analyzing Completed");
  // Nothing to save yet: "Save Results..." is greyed in the panel and the menu.
  EXPECT_FALSE(window().Results()->SaveButton()->isEnabled());
  EXPECT_FALSE(window().MenuAction(kMenuSaveResults)->isEnabled());
}

TEST_F(CoachWindow, TheVideoScreenGrowsWithTheWindowKeepingTheVideosAspect) {
  ModalScript user;
  user.File(QString::fromStdString(SampleClip()));
  Click(1001);
  ASSERT_TRUE(ws().m_bVideoOpen);
  QWidget* screen = window().Control(1003);
  auto sizeAt = [&](QSize size) {
    window().resize(size);
    QTest::qWait(50);
    return screen->size();
  };
  const QSize small = sizeAt({1024, 768});
  const QSize large = sizeAt({1600, 1000});
  EXPECT_GT(large.width(), small.width());
  EXPECT_GT(large.height(), small.height());
  EXPECT_GE(small.width(), 303);
  // 320 x 240: four by three, to the pixel.
  EXPECT_LE(std::abs(large.width() * 3 - large.height() * 4), 4) << large.width() << " x " << large.height();
  // The frame is drawn over the whole screen at its new size.
  EXPECT_EQ(static_cast<PictureWidget*>(screen)->Image().size(), large);
}

TEST_F(CoachWindow, TheWindowKeepsItsControlsWholeAndScaleStaysInItsRange) {
  // The smallest screen the program runs on holds the whole window.
  EXPECT_LE(window().minimumSizeHint().width(), 1024) << window().minimumSizeHint().width();
  EXPECT_LE(window().minimumSizeHint().height(), 768 - 48) << window().minimumSizeHint().height();
  window().resize(600, 400);
  QTest::qWait(50);
  EXPECT_GE(window().width(), window().minimumSizeHint().width());
  EXPECT_GE(window().height(), window().minimumSizeHint().height());
  const QRect video(window().Control(1003)->mapTo(&window(), QPoint()), window().Control(1003)->size());
  const QRect info(window().Control(1097)->mapTo(&window(), QPoint()), window().Control(1097)->size());
  EXPECT_FALSE(video.intersects(info));
  for (int id : {4, 5, 6, 1001, 1110}) EXPECT_GE(window().Control(id)->width(), window().Control(id)->sizeHint().width()) << id;

  // Scale: no fourth digit; a number above 100 becomes 100 when the edit is left.
  TypeInto(1009, "1000");
  EXPECT_EQ(control<QLineEdit>(1009)->text(), "100");
  TypeInto(1009, "150");
  QTest::keyClick(control<QLineEdit>(1009), Qt::Key_Tab);
  EXPECT_EQ(control<QLineEdit>(1009)->text(), "100");
  EXPECT_TRUE(window().Control(1051)->toolTip().contains("1 to 100")) << window().Control(1051)->toolTip().toStdString();
}

TEST_F(CoachWindow, AtTheScreenshotsSizeTheTextBoxShowsEveryColumnOfThe3DTable) {
  window().resize(1600, 1000);
  QTest::qWait(50);
  FillExamplePitch(ws());
  control<QComboBox>(1098)->setCurrentText("3D Coordinate");
  Click(1099);  // Tracing Display
  auto* info = control<QPlainTextEdit>(1097);
  ASSERT_TRUE(info->toPlainText().contains("3D Coordinate"));
  EXPECT_EQ(info->horizontalScrollBar()->maximum(), 0) << info->width();
}

TEST_F(CoachWindow, TheStatusPartsHoldTheirLongestTexts) {
  window().resize(1024, 720);
  QTest::qWait(50);
  QWidget* bar = window().findChild<QWidget*>("120");
  const std::pair<int, const char*> longest[] = {
      {1, "Press <ESC> to Abort..."}, {2, "XY: 1920, 1080"}, {3, "RGB: 255, 255, 255"}, {4, "IUV: 255, -255, -255"}};
  for (auto [part, text] : longest) {
    auto* label = bar->findChild<QLabel*>(QString("part%1").arg(part));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width() - label->indent(), label->fontMetrics().horizontalAdvance(text)) << text;
  }
}

#ifdef ZELVARO_HAVE_XCB
// What the window manager sends when the user clicks a window's close box.
void SendCloseRequest(QWidget* window) {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r->atom;
    free(r);
    return a;
  };
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = xcb_window_t(window->winId());
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// The close box pressed while a dialog of a command is open closes the window once the command
// has ended, instead of being lost.
TEST_F(CoachWindow, ACloseRequestDuringADialogClosesTheWindowAfterIt) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not on X11";
  ModalScript user;
  user.Then([&](QWidget* modal) {
    SendCloseRequest(&window());
    QTest::qWait(200);  // the request arrives while the dialog is still open
    EXPECT_TRUE(window().isVisible());
    qobject_cast<QDialog*>(modal)->reject();
  });
  Click(1001);
  EXPECT_TRUE(user.Done());
  EXPECT_FALSE(window().isVisible());
}

// With an unsaved result the close that waited asks first; No keeps a window that works on.
TEST_F(CoachWindow, NoToAWaitingCloseKeepsAWindowThatWorksOn) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "not on X11";
  window().show();
  FillExamplePitch(ws());
  ModalScript user;
  user.Then([&](QWidget* modal) {
        SendCloseRequest(&window());
        QTest::qWait(200);
        qobject_cast<QDialog*>(modal)->reject();
      })
      .Box(QMessageBox::No)
      .File("");
  Click(1001);
  EXPECT_TRUE(window().isVisible());
  Click(1001);  // the next dialog is shown, not answered unseen
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(user.shown, (QStringList{"Zelvaro - Open Video File...", "Quit Zelvaro? The analysis has not been saved.",
                                     "Zelvaro - Open Video File..."}));
}
#endif

// The 3D view as large as the window allows, from the right-handed hitter's view: the whole
// flight in the picture over the faint ground. The README's picture of it comes from here.
TEST_F(CoachWindow, TheThreeDViewFramesTheWholeFlightOverAGround) {
  if (!QOpenGLContext().create()) GTEST_SKIP() << "no OpenGL on this platform";
  window().resize(1600, 1000);
  QTest::qWait(50);
  FillExamplePitch(ws());
  QTimer::singleShot(300, &window(), [this] { QTest::keyClick(&window(), Qt::Key_2); });
  viewerTicks = 30;  // three seconds: the glide to the view has come to rest
  Click(1110);
  EXPECT_EQ(viewersEnded, 1);
  const QImage last = static_cast<PictureWidget*>(window().Control(1003))->Image();
  ASSERT_FALSE(last.isNull());
  EXPECT_GT(last.width(), 600);
  int ground = 0, ball = 0;
  for (int y = 0; y < last.height(); y += 2)
    for (int x = 0; x < last.width(); x += 2) {
      const QRgb p = last.pixel(x, y);
      if (qGreen(p) > 90 && qBlue(p) < 140 && qRed(p) < 120) ++ground;
      if (qRed(p) > 140 && qGreen(p) > 140 && qBlue(p) > 140) ++ball;
    }
  EXPECT_GT(ground, 20);
  EXPECT_GT(ball, 20);
  if (const char* shot = std::getenv("ZELVARO_VIEWER_SCREENSHOT")) {
    EXPECT_TRUE(last.save(shot));
  }
}

}  // namespace
