/*
 * Supplies the pieces around the desktop front end: a status strip of six labels, the application
 * icon, the About and Help dialogs, and two start-up checks. The strip's constructor makes the
 * labels, Recreate stores the width to measure from, and Place turns that width into geometry,
 * again at each resize; SetText changes a text and moves nothing. GuiCommand sets the icon, shows
 * the window, then runs the decoder check and the display check in that order, returning 1 at the
 * first false. Both checks tell the user why through the workspace's Message before they return
 * false.
 */
#include "desktop/shell.h"

#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "video/video.h"
#include "workspace/workspace.h"

// The labels are children of the strip, which has no layout, so their positions come from Place
// alone. The names part0 to part5 let findChild reach a single label.
StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("120");
  setFixedHeight(30);  // the bar's minimum height
  for (int i = 0; i < 6; ++i) {
    parts_[i] = new QLabel(this);
    parts_[i]->setObjectName(QString("part%1").arg(i));
    parts_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    parts_[i]->setIndent(3);
  }
}

// Old texts are cleared and part 0 reads "Ready", so a text set before this call is lost. The
// width is stored because a later resize runs Place without passing one.
void StatusStrip::Recreate(int outerWidth) {
  outerWidth_ = outerWidth;
  for (QLabel* part : parts_) part->clear();
  parts_[0]->setText("Ready");
  Place();
}

namespace {
// The longest text each part shows: the run's hint and the pointer read-out of a 1080p frame.
const char* const kLongestTexts[5] = {"", "Press <ESC> to Abort...", "XY: 1920, 1080", "RGB: 255, 255, 255",
                                      "IUV: 255, -255, -255"};
}  // namespace

// Reserves room by the longest expected texts, not the current ones, so the parts keep their
// places while the texts change.
void StatusStrip::Place() {
  const int W = outerWidth_;
  // The edges stand W - 550, W - 380, W - 290, W - 170 and W - 50 where the parts' texts fit
  // between them; a part whose longest text needs more room takes it from part 0.
  int rights[5] = {W - 550, W - 380, W - 290, W - 170, W - 50};
  // What a label needs besides its text: the frame and the indent on both sides, and 4 pixels to
  // spare. With the indent of 3 that is 10 plus twice the frame width.
  const int frame = parts_[1]->frameWidth() * 2 + parts_[1]->indent() * 2 + 4;
  // Goes from right to left because moving an edge left narrows the next part, which must then be
  // measured from the moved edge. For W = 1024 the edges start at 474, 644, 734, 854 and 974; if
  // part 4 needs 130, edge 3 becomes min(854, 974 - 130) = 844, and part 3 is checked against 844.
  // The edge at W - 50 stays put, and part 0 gets whatever is left.
  for (int i = 4; i >= 1; --i) {
    const int needed = parts_[i]->fontMetrics().horizontalAdvance(kLongestTexts[i]) + frame;
    rights[i - 1] = std::min(rights[i - 1], rights[i] - needed);
  }
  int left = 0;
  for (int i = 0; i < 6; ++i) {
    // On a small width an edge can fall left of the previous one: W = 500 puts the first at -50 or
    // lower, and the maximum gives part 0 a width of 0 instead of a negative one. The last part
    // ends at the strip's own width, not at W.
    const int right = i < 5 ? std::max(rights[i], left) : std::max(width(), left);
    parts_[i]->setGeometry(left, 0, right - left, height());
    left = right;
  }
}

// outerWidth_ stays as Recreate left it, so the inner edges hold and the last part takes up the
// change in width.
void StatusStrip::resizeEvent(QResizeEvent*) { Place(); }

// A part outside 0 to 5 is ignored here, and Text answers it with an empty string.
void StatusStrip::SetText(int part, const QString& text) {
  if (part >= 0 && part < 6) parts_[part]->setText(text);
}

QString StatusStrip::Text(int part) const { return part >= 0 && part < 6 ? parts_[part]->text() : QString(); }

// Needs the QApplication to exist, as a QPixmap cannot be made before it. The pens scale with the
// picture: the outline is 1, 2 and 3 pixels wide at sizes 16, 32 and 48.
QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ball(0.5, 0.5, size - 1.0, size - 1.0);
    painter.setPen(QPen(QColor(120, 120, 120), size / 16.0));
    painter.setBrush(QColor(245, 242, 232));
    painter.drawEllipse(ball);
    // The two seams, each an arc bowing towards the ball's centre.
    painter.setPen(QPen(QColor(200, 30, 30), size / 12.0));
    painter.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so this runs
    // from -60 to 60 degrees: the right side of an ellipse centred beyond the left border. At size
    // 32 the ellipse spans x from -17.6 to 11.2, and the seam reaches furthest in at 11.2.
    painter.drawArc(QRectF(-size * 0.55, size * 0.1, size * 0.9, size * 0.8), -60 * 16, 120 * 16);
    // The mirror image, from 120 to 240 degrees: at size 32 its innermost point is x = 20.8, as
    // far from the middle at 16 as 11.2 is.
    painter.drawArc(QRectF(size * 0.65, size * 0.1, size * 0.9, size * 0.8), 120 * 16, 120 * 16);
    icon.addPixmap(pixmap);
  }
  return icon;
}

// exec blocks until the box is closed, so the dialog can live on the stack; the widgets made with
// new are its children and are deleted with it.
void ShowAboutBox(QWidget* parent) {
  QDialog box(parent);
  box.setObjectName("100");
  box.setWindowTitle("About Zelvaro");
  auto* layout = new QGridLayout(&box);
  auto* icon = new QLabel(&box);
  icon->setPixmap(ApplicationIcon().pixmap(32, 32));
  // Spans four rows: the version in row 0 and the credits in rows 1 to 3. Another credit changes
  // this span as well as the array and its loop.
  layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
  auto* version = new QLabel(kCaption, &box);
  version->setObjectName("1145");
  layout->addWidget(version, 0, 1);
  const char* credits[3] = {"Reconstructs the flight of a pitched ball from one video of the pitch.",
                            "Made by the Zelvaro developers, with Qt, FFmpeg, OpenGL and assimp.",
                            "Free for coaches, players and analysts."};
  for (int i = 0; i < 3; ++i) layout->addWidget(new QLabel(credits[i], &box), i + 1, 1);
  auto* ok = new QPushButton("OK", &box);
  ok->setObjectName("1");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  layout->addWidget(ok, 0, 2, Qt::AlignTop);
  box.exec();
}

// The window is returned hidden, for the caller to show. A parent deletes it along with itself;
// without one, the caller owns it.
QWidget* CreateHelpWindow(QWidget* parent) {
  auto* window = new QDialog(parent);
  window->setObjectName("help");
  window->setWindowTitle("Zelvaro - Help");
  window->resize(640, 560);
  auto* layout = new QVBoxLayout(window);
  auto* text = new QTextBrowser(window);
  text->setHtml(R"(
<h2>Zelvaro</h2>
<p>Zelvaro reconstructs the flight of a pitched ball from a video of one pitch, filmed along the
pitch from behind the pitcher.</p>
<h3>The automatic run</h3>
<ol>
<li>Press <b>Automatic</b> (or Enter), or drop a video file on the window, and choose the clip.</li>
<li>Answer <i>Yes</i> to "Do You Want to Configure the Analysis?" to place the search region, the
pitcher and the catcher on a frame of the clip and to set the search window's size.</li>
<li>The analysis pass looks for the ball in every frame, the fine-tune pass follows the first
trajectory; Esc aborts either pass.</li>
<li>The result picture shows the ball of every frame in one frame. Answer <i>Yes</i> to "Do you want
to amend the result?" to step through the clip and right-click on the video or the picture to add,
move or delete the ball's node of a frame; press <b>Finished</b> when done.</li>
<li>The 3D view replays the flight; the result panel beside it gives the release and plate speeds
(mph and km/h), the flight time, the nodes and any warning, with the trajectory plot. <b>Save
Results...</b> (Ctrl+S) writes the tables, pictures, plot and summary into a folder, as
<tt>zelvaro analyze --out</tt> does.</li>
</ol>
<p>When no ball path is found, try <b>Configure</b>: place the search region over the ball's path,
the pitcher and the catcher, and set the ball's size.</p>
<h3>The manual run</h3>
<p>Press <b>Manual</b>, choose the clip, then <b>Step</b> through it and right-click the ball in each
frame ("Add a New Candidate Here"); press <b>Finish</b> to get the spline, the 3D flight and the
result picture.</p>
<h3>Step by step</h3>
<p>Every stage is a button of its own: Get Image, Find White or Find Diff, Filter, Find Cand.,
Compare or Select, then Relate, Get Route, Make Spline, Get 3D and Result Picture. "Display" shows the
slot chosen in "Primary:"; the Tracing group shows, clears, imports and exports the tables. While the
pointer is over the video or the picture, the status bar shows its position (XY) and the colour under
it (RGB, and IUV: intensity, red minus green, green minus blue), which helps to choose the thresholds.</p>
<h3>Keys</h3>
<table>
<tr><td>Ctrl+O</td><td>open a video file</td></tr>
<tr><td>F1</td><td>this help</td></tr>
<tr><td>Enter</td><td>the default button (Automatic / Finished)</td></tr>
<tr><td>Ctrl+S</td><td>save the results into a folder</td></tr>
<tr><td>Esc</td><td>abort a pass of the automatic run; otherwise close the window (asking first
while a result has not been saved)</td></tr>
<tr><td>Alt+letter</td><td>the button or menu with that underlined letter</td></tr>
<tr><td>Up / Down</td><td>in a number edit: one more or one less</td></tr>
<tr><td>Left / Right</td><td>the video a frame back or on (outside an edit); the slider under the video
scrubs the clip</td></tr>
<tr><td>Home / End</td><td>the clip's first or last frame (outside an edit)</td></tr>
</table>
<h3>The 3D view</h3>
<p>F1, F2 and F3 switch its texts; 1, 2 and 3 choose the left-handed hitter's, the right-handed
hitter's and the pitcher's view; the arrow keys, Page Up and Page Down move the camera; + and - change
the number of balls; R switches between real time and one row per frame; P pauses; H shows its keys.
Esc or a mouse click ends the view.</p>)");
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
  // A Close button has the reject role, so its click arrives as rejected. Hiding keeps the dialog
  // alive, and the same window can be shown again.
  QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::hide);
  layout->addWidget(buttons);
  return window;
}

bool CheckVideoRenderer(Workspace& ws) {
  std::string missing;
  // On failure the call's output names the absent decoders, and the message below quotes it.
  if (CommonDecodersPresent(&missing)) return true;
  // The failure is also left in the workspace's result code; CheckDisplay reports by message and
  // return value alone.
  ws.m_hr = E_FAIL;
  ws.Message(
      "This application requires the FFmpeg video decoders, which are present\r\n"
      "only when the FFmpeg libraries are installed with their common decoders.\r\n"
      "\r\nThe decoders for " + missing + " are missing from the FFmpeg libraries\r\n"
      "that this program found at start-up.\r\n"
      "You can run this program only where libavcodec has these decoders.\r\n"
      "\r\nTo verify that the decoders are installed on a Debian\r\n"
      "system, follow these steps:\r\n\r\n"
      " - Open a terminal\r\n"
      " - Run 'ffmpeg -hide_banner -decoders'\r\n"
      " - Verify that h264, mpeg4, mpeg1video, mpeg2video and mjpeg are listed\r\n"
      " - Otherwise install Debian's package 'libavcodec59'\r\n"
      "\r\nThis program will now exit.",
      BoxIcon::Error);
  return false;
}

bool CheckDisplay(Workspace& ws, const QWidget* window) {
  // The screen is the one the window is on, and its whole size counts, not the window's. The
  // limits are inclusive: 1024 x 768 passes, while 1280 x 720 fails on its height. No screen at
  // all counts as a failure.
  const QScreen* screen = window->screen();
  // X reports 24 bits of depth for what the platform of the message calls 32 bits per pixel.
  if (screen && screen->size().width() >= 1024 && screen->size().height() >= 768 && screen->depth() >= 24)
    return true;
  ws.Message(
      "This application requires a display reslution of 1024*768 and a \r\n"
      "color depth of 24 bits (true color), which are not presented in your system.\r\n"
      "\r\nTo change that display settings on an X11 or Wayland desktop, follow \r\n"
      "these steps:\r\n\r\n"
      " - Open the 'Displays' page of the desktop's settings\r\n"
      " - Choose a resolution of at least 1024 x 768 in 'Resolution'\r\n"
      " - Start the X server with a depth of 24 ('-depth 24') if it runs with fewer colours\r\n"
      "\r\nThis program will now exit.",
      BoxIcon::Error);
  return false;
}
