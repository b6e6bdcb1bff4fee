// The timeline under the video screen, used as a coach uses it: dragged with the mouse, and the
// arrow keys, Home and End.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

#include "desktop/control_ids.h"
#include "desktop/display_widgets.h"
#include "desktop/timeline.h"
#include "desktop/window_fixture.h"
#include "support/memory_media.h"
#include "workspace/tables.h"

namespace {

// The centre of the slider's handle when it stands at value.
QPoint HandleAt(QSlider* slider, int value) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = value;
  option.sliderValue = value;
  const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  return handle.center();
}

// Drags the slider's handle from where it is to where value stands, as a mouse does.
void DragTo(QSlider* slider, int value) {
  const QPoint from = HandleAt(slider, slider->value()), to = HandleAt(slider, value);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(slider, from + (to - from) * i / 8);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

class TimelineTest : public WindowTest {
 protected:
  void Open() {
    ModalScript user;
    user.File(QString::fromStdString(SampleClip()));
    Click(kIdBrowse);
    ASSERT_TRUE(ws().m_bVideoOpen);
  }
  QSlider* timeline() { return window().findChild<QSlider*>("timeline"); }
  QString FrameNumber() { return control<QLineEdit>(kIdFrameNumber)->text(); }
  QImage Screen() { return static_cast<PictureWidget*>(window().Control(kIdVideoScreen))->Image().copy(); }
  // The screen at frame n as Stop and Step show it.
  QImage ScreenByStepping(int n) {
    Click(kIdStop);
    for (int i = 1; i < n; ++i) Click(kIdStep);
    EXPECT_EQ(FrameNumber(), QString::number(n));
    return Screen();
  }
  void PressOn(QWidget* widget, Qt::Key key) {
    QApplication::setActiveWindow(&window());
    widget->setFocus();
    QTest::keyClick(widget, key);
  }
};

TEST_F(TimelineTest, ScrubbingShowsThatFrameAndTheKeysStepAndJump) {
  ASSERT_NE(timeline(), nullptr);
  EXPECT_FALSE(timeline()->isEnabled()) << "no video, nothing to scrub";
  Open();
  EXPECT_TRUE(timeline()->isEnabled());
  EXPECT_EQ(timeline()->minimum(), 1);
  EXPECT_EQ(timeline()->maximum(), 60);
  EXPECT_EQ(timeline()->value(), 1);
  // Right under the video screen, as wide as it.
  QWidget* screen = window().Control(kIdVideoScreen);
  const QPoint screenBottom = screen->mapTo(&window(), QPoint(0, screen->height()));
  EXPECT_EQ(timeline()->mapTo(&window(), QPoint(0, 0)), screenBottom);
  EXPECT_EQ(timeline()->width(), screen->width());

  // Dragged to frame 30 and back to 12: the frame number and the pixels are that frame's.
  DragTo(timeline(), 30);
  ASSERT_TRUE(WaitUntil([&] { return FrameNumber() == "30"; }, 10000)) << FrameNumber().toStdString();
  EXPECT_EQ(timeline()->value(), 30);
  const QImage at30 = Screen();
  DragTo(timeline(), 12);
  ASSERT_TRUE(WaitUntil([&] { return FrameNumber() == "12"; }, 10000)) << FrameNumber().toStdString();
  const QImage at12 = Screen();
  EXPECT_NE(at12, at30);
  EXPECT_EQ(at30, ScreenByStepping(30));
  EXPECT_EQ(at12, ScreenByStepping(12));
  EXPECT_EQ(timeline()->value(), 12) << "the slider follows the Step button";

  // The keys, with the focus on a button: Right and Left step, End and Home jump.
  QWidget* button = window().Control(kIdAutomatic);
  PressOn(button, Qt::Key_Right);
  EXPECT_EQ(FrameNumber(), "13");
  EXPECT_EQ(Screen(), ScreenByStepping(13));
  PressOn(button, Qt::Key_Left);
  PressOn(button, Qt::Key_Left);
  EXPECT_EQ(FrameNumber(), "11");
  EXPECT_EQ(Screen(), ScreenByStepping(11));
  PressOn(button, Qt::Key_End);
  EXPECT_EQ(FrameNumber(), "60");
  EXPECT_EQ(timeline()->value(), 60);
  EXPECT_EQ(Screen(), ScreenByStepping(60));
  PressOn(button, Qt::Key_Right);
  EXPECT_EQ(FrameNumber(), "60") << "the clip ends at 60";
  PressOn(button, Qt::Key_Home);
  EXPECT_EQ(FrameNumber(), "1");
  EXPECT_EQ(Screen(), ScreenByStepping(1));
  PressOn(button, Qt::Key_Left);
  EXPECT_EQ(FrameNumber(), "1");

  // In an edit the keys are the edit's.
  auto* edit = control<QLineEdit>(kIdIntensityThreshold);
  edit->setFocus();
  edit->setCursorPosition(0);
  PressOn(edit, Qt::Key_End);
  PressOn(edit, Qt::Key_Right);
  EXPECT_EQ(FrameNumber(), "1");
  EXPECT_EQ(edit->cursorPosition(), edit->text().size());
  PressOn(edit, Qt::Key_Home);
  EXPECT_EQ(edit->cursorPosition(), 0);
  EXPECT_EQ(FrameNumber(), "1");

  if (const char* shots = std::getenv("ZELVARO_SCREENSHOT_DIR")) {
    PressOn(button, Qt::Key_End);
    DragTo(timeline(), 27);
    WaitUntil([&] { return FrameNumber() == "27"; }, 10000);
    window().grab().save(QString(shots) + "/timeline.png");
  }
}

TEST_F(TimelineTest, NothingMovesTheVideoDuringARun) {
  // The run's tables and frames as the run makes them untouched.
  const std::string clip = SampleClip();
  std::string plain;
  {
    ModalScript user;
    user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::No);
    Click(kIdAutomatic);
    ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000));
    plain = TableFileText(ws().tables, "Node Information");
    ASSERT_FALSE(ws().tables.vtrNodeInformation.empty());
  }
  // Again, with the keys and the slider used in the middle of the first pass.
  ModalScript user;
  user.File(QString::fromStdString(clip)).Box(QMessageBox::No).Box(QMessageBox::No);
  int before = 0, after = 0, sliderBefore = 0, sliderAfter = 0;
  bool enabledDuringTheRun = true;
  // In the second run's first pass: its hint stands, and it is some frames in.
  Once([&] {
    return window().StatusText(1) == "Press <ESC> to Abort..." && ws().m_nFrameNumber >= 8 &&
           ws().m_nFrameNumber < 40;
  }, [&] {
    enabledDuringTheRun = timeline()->isEnabled();
    if (const char* shots = std::getenv("ZELVARO_SCREENSHOT_DIR"))
      window().grab().save(QString(shots) + "/timeline_during_run.png");
    before = ws().m_nFrameNumber;
    sliderBefore = timeline()->value();
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Left, Qt::Key_Left}) QTest::keyClick(&window(), key);
    DragTo(timeline(), 55);
    QApplication::processEvents();
    after = ws().m_nFrameNumber;
    sliderAfter = timeline()->value();
  });
  Click(kIdAutomatic);
  ASSERT_TRUE(WaitUntil([&] { return window().StatusText(0) == "Completed"; }, 60000));
  ASSERT_GT(before, 0) << "the keys came during the pass";
  EXPECT_FALSE(enabledDuringTheRun) << "greyed during the run, as the run takes its input";
  EXPECT_GE(after, before) << "no key or drag moved the video back";
  EXPECT_LT(after, 55);
  EXPECT_EQ(sliderBefore, before) << "the slider follows the run";
  EXPECT_EQ(sliderAfter, after);
  EXPECT_EQ(TableFileText(ws().tables, "Node Information"), plain);
  // After the run the timeline is the user's again.
  ASSERT_TRUE(WaitUntil([&] { return timeline()->isEnabled(); }, 2000));
  QApplication::setActiveWindow(&window());
  QTest::keyClick(window().Control(kIdAutomatic), Qt::Key_Home);
  EXPECT_EQ(ws().m_nFrameNumber, 1);
}

// Moving to a frame by the clip's own steps and rewinds lands on it, with the frame number naming
// the frame on screen, also where the clip ends before the frame asked for.
TEST(MoveToFrame, LandsOnTheFrameOrTheClipsLastWithTheNumberOnScreen) {
  struct Case {
    int from, to, reached;
  } const cases[] = {
      {1, 12, 12}, {12, 5, 5}, {5, 5, 5}, {7, 1, 1}, {1, 20, 20}, {20, 21, 20},
      {1, 27, 20}, {3, 1000, 20}, {18, 0, 1}, {20, 19, 19},
  };
  for (const Case& c : cases) {
    TestWorkspace t;
    OpenMemoryVideo(t.ws, NumberedFrames(20, 8, 6));
    ASSERT_EQ(MoveToFrame(t.ws, c.from), c.from);
    EXPECT_EQ(MoveToFrame(t.ws, c.to), c.reached) << c.from << " to " << c.to;
    EXPECT_EQ(t.ws.m_nFrameNumber, c.reached) << c.from << " to " << c.to;
    const auto* media = dynamic_cast<const MemoryMediaSource*>(t.ws.m_pMedia.get());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->position() + 1, c.reached) << "the frame on screen, " << c.from << " to " << c.to;
  }
}
