// The viewer on OpenGL over a test window's video screen, tried as a person uses it: the
// pixels it draws, its keys and the mouse, the key-help box, and its failures.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QOpenGLContext>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <functional>

#include "desktop/viewer_screen.h"
#include "runs/runs.h"
#include "support/fixtures.h"
#include "viewer/viewer.h"
#include "../viewer/example_pitch.h"

namespace {

// Shows message boxes as the window does, and remembers their texts.
class BoxFrontend : public HeadlessFrontend {
 public:
  std::vector<std::string> texts;
  QWidget* parent = nullptr;
  QWidget* screen = nullptr;
  int viewerRuns = 0;
  BoxAnswer MessageBox(const std::string& text, BoxIcon icon, BoxButtons, const std::string& caption) override {
    texts.push_back(text);
    QMessageBox box(icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::Warning,
                    QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
    return BoxAnswer::Ok;
  }
  void Run3DViewer(Workspace& ws) override {
    ++viewerRuns;
    RunDesktopViewer(ws, screen);
  }
};

// The replay's clock stands still.
uint32_t StillClock() { return 1000; }

// A step of a test run: done once ms milliseconds and frames frames have passed since the last.
struct Step {
  int ms;
  std::function<void()> run;
  int frames = 2;
};

struct ViewerScreen : testing::Test {
  BoxFrontend ui;
  Workspace ws;
  QWidget window;
  QLabel* screen;
  QPushButton* button;
  int commands = 0;
  TempDir startDir;
  std::vector<std::string> savedFolders;

  void SetUp() override {
    if (!QOpenGLContext().create()) GTEST_SKIP() << "no OpenGL on this platform";
    ws.ui = &ui;
    InitializeWorkspace(ws);
    ws.m_szStartDir = startDir.path().string();  // no res/ there: the installed one is used
    savedFolders = ViewerResourceFolders();
    auto* layout = new QVBoxLayout(&window);
    screen = new QLabel;
    screen->setObjectName("1003");
    screen->setFixedSize(400, 260);
    button = new QPushButton("&Relate");
    button->setObjectName("1014");
    QObject::connect(button, &QPushButton::clicked, [this] { ++commands; });
    layout->addWidget(screen);
    layout->addWidget(button);
    ui.parent = &window;
    ui.screen = screen;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ws.clock = StillClock;
  }
  void TearDown() override { ViewerResourceFolders() = savedFolders; }

  // Runs the viewer and its steps one after the other.
  QImage Run(std::vector<Step> steps) {
    size_t next = 0;
    int frames = 0, framesThen = 0;
    QElapsedTimer since;
    since.start();
    QTimer poll;
    QPointer<QOpenGLWidget> counted;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!counted && Surface()) {
        counted = Surface();
        QObject::connect(counted, &QOpenGLWidget::frameSwapped, [&] { ++frames; });
      }
      if (next < steps.size() && since.elapsed() > 10000) {  // never hang the suite
        ADD_FAILURE() << "step " << next << " waited in vain for frames";
        next = steps.size();
        if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
        Key(Qt::Key_Escape);
      }
      if (next >= steps.size() || since.elapsed() < steps[next].ms || frames - framesThen < steps[next].frames)
        return;
      const size_t now = next++;
      steps[now].run();  // may open a box and return only when it closes
      framesThen = frames;
      since.restart();
    });
    poll.start(5);
    return RunDesktopViewer(ws, screen);
  }
  QOpenGLWidget* Surface() const { return screen->findChild<QOpenGLWidget*>(); }
  QImage Grab() const { return Surface()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  void Key(Qt::Key key) { QTest::keyClick(&window, key); }

  // Where a point of the scene lands on the screen, seen from the drawn camera.
  QPoint Project(const SpacePoint& p) const {
    const Matrix m = Multiply(ViewMatrix(ws.m_camSmoothed), ProjectionMatrix());
    float c[4];
    for (int j = 0; j < 4; ++j) c[j] = p.X * m.m[0][j] + p.Y * m.m[1][j] + p.Z * m.m[2][j] + m.m[3][j];
    return QPoint(int((c[0] / c[3] + 1) / 2 * 400), int((1 - c[1] / c[3]) / 2 * 260));
  }
  // n rows of a straight line from a to b in front of the LH hitter's eye.
  void Line(int n, SpacePoint a, SpacePoint b) {
    ws.tables.vtr3DCoordinate.clear();
    for (int i = 0; i < n; ++i) {
      const float s = n > 1 ? float(i) / (n - 1) : 0;
      ws.tables.vtr3DCoordinate.push_back(
          {a.X + (b.X - a.X) * s, a.Y + (b.Y - a.Y) * s, a.Z + (b.Z - a.Z) * s, 10 * i});
    }
  }
};

int Red(const QImage& image, QPoint p) { return qRed(image.pixel(p)); }

// A point d metres ahead of the LH hitter's eye, shifted sideways by x and up by y metres.
SpacePoint Ahead(float d, float x, float y) {
  const CameraSetting& lh = kPredefinedViews[0].setting;
  const Vector3 eye = EyePosition(lh);
  const Vector3 z = Normalize({lh.vLookAt.x - eye.x, lh.vLookAt.y - eye.y, lh.vLookAt.z - eye.z});
  const Vector3 right = Normalize({z.z, 0, -z.x});  // (0, 1, 0) × z
  return {eye.x + d * z.x + x * right.x, eye.y + d * z.y + y, eye.z + d * z.z + x * right.z, 0};
}

TEST_F(ViewerScreen, DrawsTheBlueBackgroundTheGreyLineAndBallsBrighteningTowardsTheForemost) {
  // Ten rows across the view, 3 m ahead; five balls (− 45 times) in fixed-step replay.
  Line(10, Ahead(3, -0.9f, -0.75f), Ahead(3, 0.9f, -0.75f));  // below the texts
  std::vector<Step> steps = {{100, [this] { Key(Qt::Key_R); }}};
  for (int i = 0; i < 45; ++i) steps.push_back({0, [this] { Key(Qt::Key_Minus); }, 0});
  steps.push_back({100, [this] { Key(Qt::Key_Escape); }, 5});
  const QImage frame = Run(steps).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(frame.isNull());
  ASSERT_EQ(frame.size(), QSize(400, 260));
  EXPECT_EQ(ws.m_nTrailLength, 5);
  const int n = 10;
  const int hindmost = (ws.m_nReplayStep - 1 + n) % n;
  const int foremost = (hindmost + 4) % n;
  const auto& rows = ws.tables.vtr3DCoordinate;
  EXPECT_EQ(frame.pixel(395, 255), qRgb(0, 0, 255));
  EXPECT_EQ(frame.pixel(300, 30), qRgb(0, 0, 255));
  EXPECT_GT(Red(frame, Project(rows[foremost])), Red(frame, Project(rows[hindmost])) + 40);
  // The hindmost ball is faint: off the line, over the blue, little of its grey shows.
  const QRgb faint = frame.pixel(Project(rows[hindmost]) + QPoint(0, -2));
  EXPECT_EQ(qBlue(faint), 255);
  EXPECT_GT(qRed(faint), 5);
  EXPECT_LT(qRed(faint), 60);
  // The line between two rows without a ball: grey (0.4 × (1 + 0.125) of white).
  const int free = (hindmost + 7) % n, next = (free + 1) % n;
  if (next > free) {
    const QPoint a = Project(rows[free]), b = Project(rows[next]);
    bool grey = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QRgb c = frame.pixel((a.x() + b.x()) / 2 + dx, (a.y() + b.y()) / 2 + dy);
        grey = grey || (std::abs(qRed(c) - 115) < 8 && qGreen(c) == qRed(c) && qBlue(c) == qRed(c));
      }
    EXPECT_TRUE(grey);
  }
  EXPECT_EQ(Surface(), nullptr);  // the screen is the window's own again
  EXPECT_TRUE(ws.m_bViewerShown);
}

TEST_F(ViewerScreen, EachFunctionKeyChangesOnlyItsOwnText) {
  // One row low on the right: every frame is the same picture but for the texts.
  Line(1, Ahead(3, 0.6f, -0.6f), Ahead(3, 0.6f, -0.6f));
  QImage all, noHelp, noReadout, noName;
  const QImage last = Run({{100, [&] { all = Grab(); Key(Qt::Key_F1); }},
                           {200, [&] { noHelp = Grab(); Key(Qt::Key_F1); Key(Qt::Key_F2); }},
                           {200, [&] { noReadout = Grab(); Key(Qt::Key_F2); Key(Qt::Key_F3); }},
                           {200, [&] { noName = Grab(); Key(Qt::Key_F3); }},
                           {200, [&] { Key(Qt::Key_Escape); }}});
  auto changed = [&](const QImage& other) {
    QRect box;
    for (int y = 0; y < all.height(); ++y)
      for (int x = 0; x < all.width(); ++x)
        if (all.pixel(x, y) != other.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect help = changed(noHelp), readout = changed(noReadout), name = changed(noName);
  ASSERT_FALSE(help.isEmpty());
  ASSERT_FALSE(readout.isEmpty());
  ASSERT_FALSE(name.isEmpty());
  // Key help from (10, 10), eight lines; the readout from (10, 150), three; the name at (200, 10).
  EXPECT_GE(help.left(), 8);
  EXPECT_GE(help.top(), 8);
  EXPECT_LT(help.bottom(), 140);
  EXPECT_GE(readout.left(), 8);
  EXPECT_GE(readout.top(), 148);
  EXPECT_LT(readout.bottom(), 200);
  EXPECT_GE(name.left(), 198);
  EXPECT_GE(name.top(), 8);
  EXPECT_LT(name.bottom(), 28);
  EXPECT_EQ(changed(last), QRect());  // all three back on
  // The text colours: the help's grey, the readout's red.
  bool grey = false, red = false;
  for (int y = help.top(); y <= help.bottom(); ++y)
    for (int x = help.left(); x <= help.right(); ++x) grey = grey || all.pixel(x, y) == qRgb(0xB2, 0xB2, 0xB2);
  for (int y = readout.top(); y <= readout.bottom(); ++y)
    for (int x = readout.left(); x <= readout.right(); ++x) red = red || all.pixel(x, y) == qRgb(0xCC, 0x66, 0x66);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(red);
}

TEST_F(ViewerScreen, BallsLieOverTheTexts) {
  // The one row right behind the key help's first line, near enough to be large.
  SpacePoint p = Ahead(0.8f, -0.25f, 0.2f);
  Line(1, p, p);
  const QImage frame = Run({{100, [&] { Key(Qt::Key_Escape); }}}).convertToFormat(QImage::Format_RGB32);
  const QPoint centre = Project(p);
  ASSERT_TRUE(QRect(0, 0, 400, 260).contains(centre));
  // Over the ball nothing of the text's colour remains, and it is not the plain background.
  for (int dx = -2; dx <= 2; ++dx) {
    const QRgb c = frame.pixel(centre + QPoint(dx, 0));
    EXPECT_NE(c, qRgb(0xB2, 0xB2, 0xB2));
    EXPECT_NE(c, qRgb(0, 0, 255));
  }
}

TEST_F(ViewerScreen, EscEndsTheViewerAndAClickEndsItWithoutRunningTheButtonsCommand) {
  Line(30, Ahead(10, -1, 0), Ahead(2, 0.3f, -0.3f));
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(Run({{100, [&] { Key(Qt::Key_Escape); }}}).isNull());
  EXPECT_LT(timer.elapsed(), 5000);
  const QImage afterClick = Run({{100, [&] { QTest::mouseClick(button, Qt::LeftButton); }}});
  EXPECT_FALSE(afterClick.isNull());
  EXPECT_EQ(commands, 0);
  const QImage afterRight = Run({{100, [&] { QTest::mouseClick(screen, Qt::RightButton); }}});
  EXPECT_FALSE(afterRight.isNull());
  // Keys typed while it runs go to the viewer, not to the focused button.
  button->setFocus();
  bool boxOpen = false;
  Run({{100, [&] { QTest::keyClick(button, Qt::Key_Space); }},
       {200,
        [&] {
          // Space has no action: the key-help box, which takes its own Esc; the window's keys
          // go nowhere meanwhile.
          QWidget* box = QApplication::activeModalWidget();
          boxOpen = box != nullptr;
          Key(Qt::Key_Escape);
          if (box) QTest::keyClick(box, Qt::Key_Escape);
        },
        0},
       {200, [&] { Key(Qt::Key_Escape); }}});
  EXPECT_TRUE(boxOpen);
  EXPECT_EQ(commands, 0);
  EXPECT_EQ(ui.texts.size(), 1u);
  // Afterwards the window is the user's again.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(commands, 1);
}

TEST_F(ViewerScreen, TheKeyHelpBoxIsARealBoxAndTheViewerStandsStillWhileItIsOpen) {
  Line(30, Ahead(10, -1, 0), Ahead(2, 0.3f, -0.3f));
  float open = 0, later = 0, after = 0;
  QString text;
  Run({{100, [&] { Key(Qt::Key_3); }},
       {100, [&] { QTest::keyClick(&window, Qt::Key_X, Qt::ShiftModifier); }},
       {300, [&] {}, 0},  // the box is open: no frames
       {0,
        [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          ASSERT_NE(box, nullptr);
          text = box->text();
          open = ws.m_camSmoothed.fDistance;
        },
        0},
       {300,
        [&] {
          later = ws.m_camSmoothed.fDistance;
          QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);  // the box's own key
        },
        0},
       {100, [&] { after = ws.m_camSmoothed.fDistance; }},
       {0, [&] { Key(Qt::Key_Escape); }, 0}});
  EXPECT_TRUE(text.endsWith("Current Key Pressed: \tShift + X\t\nASCII Code: \t\t88\t")) << text.toStdString();
  EXPECT_TRUE(text.startsWith("<<Help Menu>>\n\n"));
  EXPECT_LT(open, 18.44f);  // the glide to the pitcher's view had begun
  EXPECT_EQ(later, open);   // and stood still while the box was open
  EXPECT_LT(after, later);  // then went on
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ViewerScreen, AMissingMeshShowsItsBoxAndNothingStays) {
  ViewerResourceFolders() = {};
  Line(5, Ahead(10, -1, 0), Ahead(2, 0.3f, -0.3f));
  QTimer::singleShot(500, &window, [] {
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_TRUE(RunDesktopViewer(ws, screen).isNull());
  ASSERT_EQ(ui.texts.size(), 1u);
  EXPECT_NE(ui.texts[0].find("0x80070002"), std::string::npos);
  EXPECT_NE(ui.texts[0].find("Command:\tg_pD3DDevice->LoadMeshFromX(\"res/Baseball.x\""), std::string::npos);
  EXPECT_EQ(Surface(), nullptr);
  EXPECT_FALSE(ws.g_pD3DDevice || ws.g_pD3D || ws.g_pMesh || ws.g_pD3DFont || ws.g_pD3DVB);
  EXPECT_FALSE(ws.m_bViewerShown);
}

TEST_F(ViewerScreen, AMissingTextureShowsOneBoxPerTexturedMaterialThenTheViewerRuns) {
  // The start-up directory's res/ has the mesh but not the texture.
  ViewerResourceFolders() = {};
  std::filesystem::create_directories(startDir.path() / "res");
  std::filesystem::copy_file(QCoreApplication::applicationDirPath().toStdString() + "/res/Baseball.x",
                             startDir.path() / "res" / "Baseball.x");
  Line(5, Ahead(10, -1, 0), Ahead(2, 0.3f, -0.3f));
  std::function<void()> closeBoxes = [&] {
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
  };
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, closeBoxes);
  closer.start(200);
  const QImage frame = Run({{800, [&] { Key(Qt::Key_Escape); }}});
  EXPECT_FALSE(frame.isNull());
  ASSERT_EQ(ui.texts.size(), 1u);  // our ball has one material, and it is textured
  EXPECT_NE(ui.texts[0].find("CreateTextureFromFile(\"res/tiger.bmp\""), std::string::npos);
  EXPECT_EQ(ws.g_dwNumMaterial, 1u);
}

TEST_F(ViewerScreen, ViewThreeDWithAnEmptyTableDoesNothing) {
  ws.tables.vtr3DCoordinate.clear();
  CmdView3D(ws);
  EXPECT_EQ(ui.viewerRuns, 0);
  EXPECT_TRUE(ui.texts.empty());
  Line(3, Ahead(10, -1, 0), Ahead(2, 0.3f, -0.3f));
  QTimer::singleShot(300, &window, [&] { Key(Qt::Key_Escape); });  // the table is there: it runs
  CmdView3D(ws);
  EXPECT_EQ(ui.viewerRuns, 1);
}

}  // namespace

namespace {

// The clock of the picture: the replay 20 ms into the pitch.
int g_pictureReads = 0;
uint32_t PictureClock() { return g_pictureReads++ == 0 ? 1000 : 1020; }

// The user guide's picture of the viewer: a pitch of 281 samples replayed from the pitcher's view
// (3, then the glide), written to $ZELVARO_VIEWER_SCREENSHOT when that is set.
TEST_F(ViewerScreen, Picture) {
  FillExamplePitch(ws);
  g_pictureReads = 0;
  ws.clock = PictureClock;
  const QImage frame = Run({{0, [&] { Key(Qt::Key_3); }}, {0, [&] { Key(Qt::Key_Escape); }, 250}});
  EXPECT_NEAR(ws.m_camSmoothed.fDistance, 0, 0.01);
  ASSERT_FALSE(frame.isNull());
  if (const char* shot = std::getenv("ZELVARO_VIEWER_SCREENSHOT")) EXPECT_TRUE(frame.save(QString::fromLocal8Bit(shot)));
}

}  // namespace
