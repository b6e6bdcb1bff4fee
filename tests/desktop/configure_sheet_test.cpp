// The configuration sheet as a user works it: mouse drags on the Position page, typing on the
// Baseball page, OK, Apply, Cancel, Enter, Esc and Tab. The sheet is modal: each test drives it
// from a timer while RunConfigureSheet waits in its loop.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <cstdlib>
#include <functional>

#include "config/position_page.h"
#include "desktop/configure_pages.h"
#include "desktop/configure_sheet.h"
#include "desktop/window_fixture.h"
#include "support/fixtures.h"
#include "support/memory_media.h"
#include "trace/sample_truth.h"
#include "video/video.h"

namespace {

// Runs the sheet over the workspace and calls drive once it is on screen. Whatever drive
// leaves open is closed afterwards without copying, so a failed check never hangs the suite.
// Returns false when the sheet never showed.
bool WithSheet(Workspace& ws, const std::function<void(QDialog&)>& drive, bool activate = false) {
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!sheet) return;
    shown = true;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    if (activate) {
      sheet->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    }
    drive(*sheet);
    if (sheet->isVisible()) sheet->done(QDialog::Rejected);
  });
  RunConfigureSheet(ws, nullptr);
  return shown;
}

template <typename T = QWidget>
T* Find(QDialog& sheet, const char* name) {
  T* widget = sheet.findChild<T*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

QLineEdit* EditOf(QDialog& sheet, const char* name) { return Find<QWidget>(sheet, name)->findChild<QLineEdit*>(); }

// The mouse as the window system delivers it: to the sheet's window, which hands it to the
// widget under the pointer (or to the one that holds the button).
QPoint InWindow(QWidget* widget, QPoint p) { return widget->mapTo(widget->window(), p); }
void MoveTo(QWidget* widget, QPoint p) { QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, p)); }
void Press(QWidget* widget, QPoint p) {
  QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, p));
}
void Release(QWidget* widget, QPoint p) {
  QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, p));
}

void Drag(QWidget* picture, QPoint from, QPoint to) {
  MoveTo(picture, from);
  Press(picture, from);
  MoveTo(picture, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
  MoveTo(picture, to);
  Release(picture, to);
}

void ShowBaseballPage(QDialog& sheet) {
  Find<QTabWidget>(sheet, nullptr)->setCurrentIndex(1);
  QApplication::processEvents();
}

// Lets the pending paints run (the Baseball page repairs its values when it paints).
void Paint(QDialog& sheet) {
  sheet.repaint();
  QTest::qWait(20);
}

void ExpectDefaultRecords(const Workspace& ws) {
  EXPECT_EQ(ws.m_fSearchRegion.fTop, DefaultSearchRegion().fTop);
  EXPECT_EQ(ws.m_fSearchRegion.fLeft, DefaultSearchRegion().fLeft);
  EXPECT_EQ(ws.m_fPitcherMark.fLeft, DefaultPitcherMark().fLeft);
  EXPECT_EQ(ws.m_fPitcherMark.fBottom, DefaultPitcherMark().fBottom);
  EXPECT_EQ(ws.m_nSearchWindowSize, 14);
  EXPECT_EQ(ws.m_fWidthHeightRatio, 1.5f);
  EXPECT_EQ(ws.m_fBallWindowRatio, 0.2f);
}

TEST(ConfigureSheet, OpensOnThePositionPageWithOkApplyCancelFromTheLeft) {
  TestWorkspace t;
  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    EXPECT_EQ(sheet.windowTitle(), "Zelvaro Configure Menu");
    auto* tabs = Find<QTabWidget>(sheet, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "&Position");
    EXPECT_EQ(tabs->tabText(1), "&Baseball");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Both pages are loaded before the sheet shows.
    EXPECT_EQ(EditOf(sheet, "1007")->text(), "14");

    auto* ok = Find<QPushButton>(sheet, "1");
    auto* apply = Find<QPushButton>(sheet, "12321");
    auto* cancel = Find<QPushButton>(sheet, "2");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(apply->text(), "Apply");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(apply->isEnabled());  // loading the values counts as a change
    const QRect o = ok->geometry(), a = apply->geometry(), c = cancel->geometry();
    EXPECT_EQ(a.left() - o.right() - 1, 5);
    EXPECT_EQ(c.left() - a.right() - 1, 5);
    EXPECT_EQ(sheet.width() - c.right() - 1, 20);
    EXPECT_EQ(o.width(), c.width());
    EXPECT_EQ(o.top(), c.top());
    for (QAbstractButton* b : sheet.findChildren<QAbstractButton*>()) EXPECT_FALSE(b->text().contains("Help"));

    // Cancel at once asks, because the page's loading enabled Apply.
    QTest::mouseClick(cancel, Qt::LeftButton);
  }));
  ASSERT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Discard Changes?"});
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Question);
  EXPECT_EQ(t.ui.boxes[0].buttons, BoxButtons::OkCancel);
}

TEST(ConfigureSheet, DraggingTheCornerAndThePitcherThenOkWritesTheRecords) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    QWidget* picture = Find(sheet, "1149");
    ASSERT_EQ(picture->size(), QSize(kPositionPictureWidth, kPositionPictureHeight));
    auto* help = Find<QLabel>(sheet, "1152");
    auto* records = Find<QLabel>(sheet, "positionRecords");
    EXPECT_TRUE(help->text().startsWith("Here, you can configure the relative positions"));

    // The region's top-left corner (134, 71) to (120, 45); the pitcher's line, pressed far from
    // its ends, 30 pixels right and 45 up.
    Drag(picture, {134, 71}, {120, 45});
    EXPECT_TRUE(help->text().startsWith("Now you are configuring the position of search region."));
    EXPECT_TRUE(records->text().contains("Search region:\ntop 0.875, bottom 0.300,\nleft 0.250, right 0.750"))
        << records->text().toStdString();
    Drag(picture, {120, 230}, {150, 185});
    EXPECT_TRUE(help->text().startsWith("Now you are configuring the position of pitcher."));
    EXPECT_TRUE(records->text().contains("Pitcher: x 0.312,\ntop 0.745, bottom 0.225"))
        << records->text().toStdString();
    // Nothing reaches the workspace before OK.
    ExpectDefaultRecords(t.ws);
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
  }));
  EXPECT_TRUE(t.ui.boxes.empty());
  EXPECT_EQ(t.ws.m_fSearchRegion.fTop, 1.0f - 45.0f / 360.0f);
  EXPECT_EQ(t.ws.m_fSearchRegion.fLeft, 0.25f);
  EXPECT_EQ(t.ws.m_fSearchRegion.fRight, 0.75f);
  EXPECT_EQ(t.ws.m_fSearchRegion.fBottom, DefaultSearchRegion().fBottom);
  EXPECT_EQ(t.ws.m_fPitcherMark.fLeft, 0.3125f);
  EXPECT_EQ(t.ws.m_fPitcherMark.fRight, 0.3125f);
  EXPECT_NEAR(t.ws.m_fPitcherMark.fTop, DefaultPitcherMark().fTop + 0.125f, 1e-6);
  EXPECT_NEAR(t.ws.m_fPitcherMark.fBottom, DefaultPitcherMark().fBottom + 0.125f, 1e-6);
  EXPECT_EQ(t.ws.m_fCatcherMark.fLeft, DefaultCatcherMark().fLeft);
}

TEST(ConfigureSheet, AnEdgeDraggedOutOfThePictureStaysWhereItWasLastInside) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    QWidget* picture = Find(sheet, "1149");
    MoveTo(picture, {360, 160});
    Press(picture, {360, 160});
    MoveTo(picture, {450, 160});
    MoveTo(picture, {520, 160});  // over the help text
    MoveTo(picture, {700, 400});  // beyond it
    Release(picture, {700, 400});
    MoveTo(picture, {250, 300});  // the button is up: nothing follows the pointer now
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ws.m_fSearchRegion.fRight, 450.0f / 480.0f);
  EXPECT_EQ(t.ws.m_fSearchRegion.fLeft, DefaultSearchRegion().fLeft);
}

TEST(ConfigureSheet, CursorShowsTheGripUnderThePointer) {
  TestWorkspace t;
  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    QWidget* picture = Find(sheet, "1149");
    const struct {
      QPoint p;
      Qt::CursorShape shape;
    } cases[] = {
        {{134, 71}, Qt::SizeFDiagCursor}, {{360, 71}, Qt::SizeBDiagCursor},  {{134, 251}, Qt::SizeBDiagCursor},
        {{250, 71}, Qt::SizeVerCursor},   {{134, 160}, Qt::SizeHorCursor},  {{120, 230}, Qt::SizeAllCursor},
        {{120, 138}, Qt::SizeVerCursor},  {{250, 160}, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
      MoveTo(picture, c.p);
      EXPECT_EQ(picture->cursor().shape(), c.shape) << c.p.x() << "," << c.p.y();
    }
  }));
}

TEST(ConfigureSheet, CancelAfterADragAsksAndLeavesTheWorkspace) {
  TestWorkspace t;
  t.ui.answers = {BoxAnswer::Cancel, BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    Drag(Find(sheet, "1149"), {250, 71}, {250, 300});  // the top edge stops at the bottom edge
    auto* cancel = Find<QPushButton>(sheet, "2");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(sheet.isVisible());  // Cancel in the box keeps the sheet open
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
  }));
  EXPECT_EQ(t.ui.BoxTexts(), (std::vector<std::string>{"Discard Changes?", "Discard Changes?"}));
  ExpectDefaultRecords(t.ws);
}

TEST(ConfigureSheet, ApplyThenCancelKeepsTheAppliedValues) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    Drag(Find(sheet, "1149"), {250, 71}, {250, 300});
    auto* apply = Find<QPushButton>(sheet, "12321");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(t.ws.m_fSearchRegion.fTop, t.ws.m_fSearchRegion.fBottom);
    QTest::mouseClick(Find<QPushButton>(sheet, "2"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
  }));
  EXPECT_TRUE(t.ui.boxes.empty());  // no question after Apply
  EXPECT_EQ(t.ws.m_fSearchRegion.fTop, DefaultSearchRegion().fBottom);
}

TEST(ConfigureSheet, ApplyThenAChangeAsksAgain) {
  TestWorkspace t;
  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    auto* apply = Find<QPushButton>(sheet, "12321");
    QTest::mouseClick(apply, Qt::LeftButton);
    Drag(Find(sheet, "1149"), {120, 230}, {130, 230});
    EXPECT_TRUE(apply->isEnabled());
    QTest::mouseClick(Find<QPushButton>(sheet, "2"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Discard Changes?"});
  EXPECT_EQ(t.ws.m_fPitcherMark.fLeft, DefaultPitcherMark().fLeft);  // the drag after Apply is discarded
}

TEST(ConfigureSheet, OkThenOpeningAgainShowsTheSameValues) {
  TestWorkspace t;
  for (int round = 0; round < 3; ++round)
    ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
      EXPECT_EQ(EditOf(sheet, "1007")->text(), "14") << round;
      EXPECT_EQ(EditOf(sheet, "1008")->text(), "150") << round;
      EXPECT_EQ(EditOf(sheet, "1009")->text(), "20") << round;
      QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
    }));
  EXPECT_EQ(t.ws.m_fWidthHeightRatio, 1.5f);
  EXPECT_EQ(t.ws.m_fBallWindowRatio, 20 * 0.01f);
  EXPECT_EQ(t.ws.m_fSearchRegion.fBottom, DefaultSearchRegion().fBottom);
}

TEST(ConfigureSheet, ZeroTypedIntoTheRatioBecomesOneAtTheNextPaint) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    ShowBaseballPage(sheet);
    QLineEdit* ratio = EditOf(sheet, "1008");
    ratio->setFocus();
    ratio->selectAll();
    QTest::keyClicks(ratio, "0");
    Paint(sheet);
    EXPECT_EQ(ratio->text(), "1");
    // The preview then shows no red and no grey: a window 0 pixels wide, a ball of 0 pixels.
    const QImage preview = Find(sheet, "1143")->grab().toImage();
    int coloured = 0;
    for (int y = 4; y < preview.height() - 4; ++y)
      for (int x = 4; x < preview.width() - 4; ++x) {
        const QColor c = preview.pixelColor(x, y);
        coloured += c == QColor(255, 0, 0) || c == QColor(160, 160, 160);
      }
    EXPECT_EQ(coloured, 0);
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ws.m_fWidthHeightRatio, 0.01f);
}

TEST(ConfigureSheet, PreviewShowsTheDefaultWindowAndBall) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    ShowBaseballPage(sheet);
    Paint(sheet);
    const QImage preview = Find(sheet, "1143")->grab().toImage();
    int red = 0, grey = 0;
    for (int y = 4; y < preview.height() - 4; ++y)
      for (int x = 4; x < preview.width() - 4; ++x) {
        const QColor c = preview.pixelColor(x, y);
        red += c == QColor(255, 0, 0);
        grey += c == QColor(160, 160, 160);
      }
    EXPECT_EQ(red, 20 * 14 - 58);
    EXPECT_EQ(grey, 58);
  }));
}

TEST(ConfigureSheet, BadTypingOnTheBaseballPage) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    ShowBaseballPage(sheet);
    QLineEdit* size = EditOf(sheet, "1007");
    QLineEdit* ratio = EditOf(sheet, "1008");
    QLineEdit* ball = EditOf(sheet, "1009");
    // Letters do not go into the digits-only edits; emptied edits become 1 at the next paint.
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "x2y");
    EXPECT_EQ(size->text(), "2");
    QTest::keyClick(size, Qt::Key_Backspace);
    Paint(sheet);
    EXPECT_EQ(size->text(), "1");
    ball->setFocus();
    ball->selectAll();
    QTest::keyClick(ball, Qt::Key_Delete);
    Paint(sheet);
    EXPECT_EQ(ball->text(), "1");
    // The ratio's edit takes any text; it keeps the last whole number until OK reports it.
    ratio->setFocus();
    ratio->selectAll();
    QTest::keyClicks(ratio, "abc");
    Paint(sheet);
    EXPECT_EQ(ratio->text(), "abc");
    // Very long numbers stop at nine digits.
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "123456789012");
    EXPECT_EQ(size->text(), "123456789");
    Paint(sheet);
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Please enter an integer."});
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 123456789);
  EXPECT_EQ(t.ws.m_fWidthHeightRatio, 1.5f);   // the bad text kept the value
  EXPECT_EQ(t.ws.m_fBallWindowRatio, 0.01f);   // the emptied edit became 1
}

TEST(ConfigureSheet, ArrowsStepWithinTheirRanges) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    ShowBaseballPage(sheet);
    QWidget* spin = Find(sheet, "1007");
    QLineEdit* size = EditOf(sheet, "1007");
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(size->text(), "15");
    size->selectAll();
    QTest::keyClicks(size, "300");  // typed values are not bounded from above
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(size->text(), "98");
    size->selectAll();
    QTest::keyClicks(size, "1");
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(size->text(), "1");
    QWidget* ballSpin = Find(sheet, "1009");
    EditOf(sheet, "1009")->selectAll();
    QTest::keyClicks(EditOf(sheet, "1009"), "100");
    ballSpin->setFocus();
    QTest::keyClick(ballSpin, Qt::Key_Up);
    EXPECT_EQ(EditOf(sheet, "1009")->text(), "100");
  }));
}

TEST(ConfigureSheet, KeyboardTabEnterAndEsc) {
  TestWorkspace t;
  // Tab reaches the three edits and the three buttons; typing then Enter is OK.
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        QTest::keyClick(&sheet, Qt::Key_B, Qt::AltModifier);
        EXPECT_EQ(Find<QTabWidget>(sheet, nullptr)->currentIndex(), 1);
        std::vector<std::string> seen;
        for (int i = 0; i < 12; ++i) {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
          QWidget* focus = QApplication::focusWidget();
          for (QWidget* w = focus; w; w = w->parentWidget())
            if (!w->objectName().isEmpty() && w->objectName() != "qt_spinbox_lineedit") {
              seen.push_back(w->objectName().toStdString());
              break;
            }
        }
        for (const char* name : {"1007", "1008", "1009", "1", "12321", "2"})
          EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
        QWidget* size = Find(sheet, "1007");
        size->setFocus();
        EditOf(sheet, "1007")->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "20");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
      },
      true));
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 20);

  // Esc takes the Cancel path: the question, then the sheet closes and nothing is copied.
  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        QTest::keyClick(&sheet, Qt::Key_P, Qt::AltModifier);
        Drag(Find(sheet, "1149"), {120, 230}, {200, 230});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
      },
      true));
  EXPECT_EQ(t.ui.BoxTexts(), std::vector<std::string>{"Discard Changes?"});
  EXPECT_EQ(t.ws.m_fPitcherMark.fLeft, DefaultPitcherMark().fLeft);
}

// The Baseball page shows whether stabilisation is on: Alt+S ticks it, OK copies it; the mouse
// clears it again, and Cancel (after its question) keeps what OK copied.
TEST(ConfigureSheet, StabilizeIsTickedByItsMnemonicAndCopiedByOk) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        QTest::keyClick(&sheet, Qt::Key_B, Qt::AltModifier);
        auto* box = Find<QAbstractButton>(sheet, "Stabilize");
        EXPECT_FALSE(box->isChecked());
        QTest::keyClick(&sheet, Qt::Key_S, Qt::AltModifier);
        // A mnemonic clicks the box the way the mouse would, after its press shows for a moment.
        for (int i = 0; i < 50 && !box->isChecked(); ++i) QTest::qWait(10);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
      },
      true));
  EXPECT_TRUE(t.ws.m_bStabilize);

  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        ShowBaseballPage(sheet);
        auto* box = Find<QAbstractButton>(sheet, "Stabilize");
        EXPECT_TRUE(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(box->isChecked());
        if (const char* dir = std::getenv("ZELVARO_SCREENSHOTS")) {
          Paint(sheet);
          EXPECT_TRUE(sheet.grab().save(QString(dir) + "/configure_baseball_stabilize.png"));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
      },
      true));
  EXPECT_TRUE(t.ws.m_bStabilize);
}

// The sample clip, written once for the tests that need a real video.
const std::string& SampleClip() {
  static TempDir dir;
  static const std::string clip = [] {
    const std::string path = dir.File("sample.avi");
    std::string error;
    EXPECT_TRUE(WriteSampleClip(path, SampleOptions{}, &error)) << error;
    return path;
  }();
  return clip;
}

QColor PictureCentre(QDialog& sheet) {
  return Find(sheet, "1149")->grab().toImage().pixelColor(kPositionPictureWidth / 2, kPositionPictureHeight / 2);
}

TEST(ConfigureSheet, OpeningWithAVideoRunsGetImage) {
  TestWorkspace t;
  t.ws.m_szVideoFile = SampleClip();
  ASSERT_EQ(OpenVideo(t.ws), S_OK);
  StepFrames(t.ws, 20, 1);
  ClearImage(*t.ws.m_pCurrentFrame);
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    // "Current Frame" holds frame 21 again, and the picture shows it.
    EXPECT_NE(PictureCentre(sheet), QColor(204, 204, 204));
    EXPECT_NE(PictureCentre(sheet), QColor(0, 0, 0));
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ws.m_nFrameNumber, 21);
  ImageBuffer frame(t.ws.m_nWidth, t.ws.m_nHeight);
  ASSERT_TRUE(CaptureFrame(t.ws, frame));
  EXPECT_EQ(frame.bytes, t.ws.m_pCurrentFrame->bytes);
}

// A source whose frame on screen cannot be captured after the open.
class UncapturableSource : public MemoryMediaSource {
 public:
  using MemoryMediaSource::MemoryMediaSource;
  std::vector<uint8_t> CurrentImage() override {
    if (calls_++ == 0) return MemoryMediaSource::CurrentImage();
    return {};
  }

 private:
  int calls_ = 0;
};

TEST(ConfigureSheet, AVideoThatFailsToCaptureGivesTheGreyBackground) {
  TestWorkspace t;
  ASSERT_EQ(AttachVideo(t.ws, std::make_unique<UncapturableSource>(NumberedFrames(3, 64, 48))), S_OK);
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    EXPECT_EQ(PictureCentre(sheet), QColor(204, 204, 204));
    Drag(Find(sheet, "1149"), {134, 71}, {10, 10});
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
  EXPECT_EQ(t.ws.m_fSearchRegion.fLeft, 10.0f / 480.0f);
}

// The Position page over the sample clip's frame 21, saved where ZELVARO_SCREENSHOTS names
// (scripts/screenshot_configure.sh sets it to docs/).
TEST(ConfigureSheet, ScreenshotOfThePositionPage) {
  TestWorkspace t;
  t.ws.m_szVideoFile = SampleClip();
  ASSERT_EQ(OpenVideo(t.ws), S_OK);
  StepFrames(t.ws, 20, 1);
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) {
    // The pitcher pressed, so that its help text shows.
    QWidget* picture = Find(sheet, "1149");
    Press(picture, {120, 230});
    Release(picture, {120, 230});
    Paint(sheet);
    const QImage shot = sheet.grab().toImage();
    EXPECT_EQ(shot.width(), sheet.width());
    const char* dir = std::getenv("ZELVARO_SCREENSHOTS");
    if (dir) {
      EXPECT_TRUE(shot.save(QString(dir) + "/configure_position.png"));
    }
    ShowBaseballPage(sheet);
    Paint(sheet);
    if (dir) {
      EXPECT_TRUE(sheet.grab().save(QString(dir) + "/configure_baseball.png"));
    }
    QTest::mouseClick(Find<QPushButton>(sheet, "1"), Qt::LeftButton);
  }));
}

// From the window: button 5 "&Configure" opens the sheet over the window's workspace, and its
// question is a real box.
TEST_F(WindowTest, ConfigureButtonOpensTheSheet) {
  {
    ModalScript user;
    user.Then([](QWidget* modal) {
          auto* sheet = qobject_cast<QDialog*>(modal);
          ASSERT_NE(sheet, nullptr);
          Drag(Find(*sheet, "1149"), {120, 230}, {200, 230});
          // Cancel's question opens from the sheet's own loop, where the script answers it.
          QTimer::singleShot(0, Find<QPushButton>(*sheet, "2"), &QPushButton::click);
        })
        .Box(QMessageBox::Ok);
    Click(5);
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(user.shown, (QStringList{"Zelvaro Configure Menu", "Discard Changes?"}));
  }
  EXPECT_EQ(ws().m_fPitcherMark.fLeft, DefaultPitcherMark().fLeft);

  ModalScript user;
  user.Then([](QWidget* modal) {
    auto* sheet = qobject_cast<QDialog*>(modal);
    ASSERT_NE(sheet, nullptr);
    Drag(Find(*sheet, "1149"), {120, 230}, {240, 230});
    QTest::mouseClick(Find<QPushButton>(*sheet, "1"), Qt::LeftButton);
  });
  Click(5);
  EXPECT_TRUE(user.Done());
  EXPECT_EQ(ws().m_fPitcherMark.fLeft, 0.5f);
}

}  // namespace

// "&Fit to Clip" (Alt+F) fills both pages from the open clip; OK writes them with what the
// pages do not show, as fitted; a part the user then drags is the user's.
TEST(ConfigureSheet, FitToClipFillsBothPagesAndOkWritesThemAsFitted) {
  TempDir dir;
  SampleOptions large;
  large.width = 640, large.height = 480;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("large.avi"), large, &error)) << error;
  TestWorkspace t;
  t.ws.m_szVideoFile = dir.File("large.avi");
  ASSERT_EQ(OpenVideo(t.ws), S_OK);
  const PositionRect pitcherBefore = t.ws.m_fPitcherMark;
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        auto* fit = Find<QPushButton>(sheet, "FitToClip");
        EXPECT_EQ(fit->text(), "&Fit to Clip");
        EXPECT_TRUE(fit->isEnabled());
        ShowBaseballPage(sheet);
        QTest::keyClick(&sheet, Qt::Key_F, Qt::AltModifier);
        // A mnemonic clicks its button the way a click looks: pressed a moment, then released.
        EXPECT_TRUE(WaitUntil([&] { return EditOf(sheet, "1007")->text() == "28"; }, 20000));
        EXPECT_EQ(Find<QTabWidget>(sheet, nullptr)->currentIndex(), 0) << "the Position page shows the fit";
        EXPECT_EQ(EditOf(sheet, "1007")->text(), "28");
        EXPECT_TRUE(Find<QLabel>(sheet, "1152")->text().startsWith("Fitted to the clip: window 28, region "))
            << Find<QLabel>(sheet, "1152")->text().toStdString();
        EXPECT_EQ(t.ws.m_nSearchWindowSize, 14) << "nothing is written before OK";
        // The user moves the pitcher's line a little to the right before OK.
        auto* picture = Find<QWidget>(sheet, "1149");
        const QString help = Find<QLabel>(sheet, "1152")->text();
        const int at = help.indexOf("pitcher at ");
        ASSERT_GE(at, 0) << help.toStdString();
        const int x = int(help.mid(at + 11, 5).toDouble() * picture->width());
        Drag(picture, {x, 230}, {x + 12, 230});
        if (std::getenv("ZELVARO_SCREENSHOT")) sheet.grab().save(std::getenv("ZELVARO_SCREENSHOT"));
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
      },
      true));
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 28);
  EXPECT_EQ(t.ws.m_settingOrigins["m_nSearchWindowSize"], "fitted");
  EXPECT_EQ(t.ws.m_settingOrigins["m_fSearchRegion.fLeft"], "fitted");
  EXPECT_EQ(t.ws.m_settingOrigins["m_fMotionScale"], "fitted") << "written with the pages though not on them";
  EXPECT_GT(t.ws.m_fMotionScale, 1.5f);
  EXPECT_NE(t.ws.m_fPitcherMark.fLeft, pitcherBefore.fLeft);
  EXPECT_EQ(t.ws.m_settingOrigins["m_fPitcherMark.fLeft"], "set");
}

TEST(ConfigureSheet, FitToClipWithoutAVideoOrWithoutABallChangesNothing) {
  TestWorkspace t;
  ASSERT_TRUE(WithSheet(t.ws, [&](QDialog& sheet) { EXPECT_FALSE(Find<QPushButton>(sheet, "FitToClip")->isEnabled()); }));
  TempDir dir;
  SampleOptions away;  // the flight passes above the frame
  away.sceneShiftY = 0.7;
  std::string error;
  ASSERT_TRUE(WriteSampleClip(dir.File("away.avi"), away, &error)) << error;
  t.ws.m_szVideoFile = dir.File("away.avi");
  ASSERT_EQ(OpenVideo(t.ws), S_OK);
  t.ui.answers = {BoxAnswer::Ok};
  ASSERT_TRUE(WithSheet(
      t.ws,
      [&](QDialog& sheet) {
        QTest::keyClick(&sheet, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([&] { return !t.ui.boxes.empty(); }, 20000));
        EXPECT_EQ(EditOf(sheet, "1007")->text(), "14");
        QTest::keyClick(&sheet, Qt::Key_Return);
      },
      true));
  EXPECT_EQ(t.ui.BoxTexts(),
            std::vector<std::string>{"Fit to Clip: no moving ball was found in the clip; nothing was changed"});
  EXPECT_EQ(t.ws.m_nSearchWindowSize, 14);
  EXPECT_EQ(t.ws.m_fSearchRegion.fLeft, DefaultSearchRegion().fLeft);
  EXPECT_EQ(t.ws.m_fPitcherMark.fLeft, DefaultPitcherMark().fLeft);
  EXPECT_EQ(t.ws.m_fMotionScale, 1.0f);
}
