#include "desktop/timeline.h"

#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <algorithm>

#include "video/video.h"
#include "workspace/media.h"
#include "workspace/workspace.h"

namespace {

// A clip whose length nobody knows ends somewhere before this.
constexpr int kBeyondAnyClip = 1 << 22;

}  // namespace

int MoveToFrame(Workspace& ws, int frame) {
  if (!ws.m_bVideoOpen || !ws.m_pMedia) return ws.m_nFrameNumber;
  frame = std::max(1, frame);
  ws.UpdateData(true);
  if (frame < ws.m_nFrameNumber) Stop(ws);
  // In one step where the clip is long enough. A step of several frames that runs into the
  // clip's end leaves its last frame on screen but the number where it was: the video goes back
  // to the number's frame, and on in shorter steps, until a single step finds the end.
  for (int step = frame - ws.m_nFrameNumber; ws.m_nFrameNumber < frame;) {
    const int from = ws.m_nFrameNumber;
    step = std::min(step, frame - from);
    StepFrames(ws, step, 500);
    if (!ws.m_bStepFailed) continue;
    if (step == 1) break;
    Stop(ws);
    if (from > 1) StepFrames(ws, from - 1, 500);
    step = std::max(1, step / 4);
  }
  return ws.m_nFrameNumber;
}

Timeline::Timeline(Workspace& ws, std::function<void(const std::function<void()>&)> asCommand,
                   std::function<bool()> busy, QWidget* window)
    : QSlider(Qt::Horizontal, window),
      ws_(ws),
      asCommand_(std::move(asCommand)),
      busy_(std::move(busy)),
      busyWatch_(new QTimer(this)) {
  // A run's passes let timers through while they wait out their pace.
  busyWatch_->setInterval(150);
  connect(busyWatch_, &QTimer::timeout, this, [this] { WatchBusy(); });
  setObjectName("timeline");
  setToolTip("The clip's frames: drag to scrub; Left and Right step a frame, Home and End go to the ends");
  setMinimum(1);
  setMaximum(1);
  setPageStep(10);
  setEnabled(false);
  // Dragged, the slider asks for its frame; the frames it passed over while one was decoded
  // are not shown: the next move goes to where it is by then.
  connect(this, &QSlider::valueChanged, this, [this](int frame) {
    if (following_) return;
    pending_ = frame;
    if (movePending_) return;
    movePending_ = true;
    QTimer::singleShot(0, this, [this] { MovePending(); });
  });
  // The window's keys, unless an edit takes them (an edit claims its arrows and Home and End).
  const struct {
    Qt::Key key;
    std::function<int()> frame;
  } keys[] = {
      {Qt::Key_Left, [this] { return ws_.m_nFrameNumber - 1; }},
      {Qt::Key_Right, [this] { return ws_.m_nFrameNumber + 1; }},
      {Qt::Key_Home, [] { return 1; }},
      {Qt::Key_End, [this] { return LastFrame(); }},
  };
  for (const auto& k : keys) {
    auto* shortcut = new QShortcut(QKeySequence(k.key), window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, [this, frame = k.frame] {
      if (ws_.m_bVideoOpen) MoveTo(frame());
    });
  }
}

int Timeline::LastFrame() const {
  if (!ws_.m_pMedia) return 1;
  if (media_ == ws_.m_pMedia.get() && end_ > 0) return end_;
  // The container's count of clip frames, in the analysis's frames: frame k is clip frame
  // 1 + (k - 1) x stride.
  const int count = ws_.m_pMedia->FrameCountHint();
  if (count <= 0) return kBeyondAnyClip;
  return 1 + (count - 1) / std::max(1, ws_.m_nFrameStride);
}

void Timeline::Follow() {
  if (media_ != ws_.m_pMedia.get() || video_ != ws_.m_szVideoFile) {
    media_ = ws_.m_pMedia.get();
    video_ = ws_.m_szVideoFile;
    end_ = 0;
  }
  following_ = true;
  const int last = LastFrame();
  setMaximum(std::max(last == kBeyondAnyClip ? ws_.m_nFrameNumber : last, ws_.m_nFrameNumber));
  setValue(ws_.m_nFrameNumber);
  following_ = false;
  if (busy_() && !busyWatch_->isActive()) busyWatch_->start();
  if (!busy_()) greyed_ = false;
  setEnabled(ws_.m_bVideoOpen && !greyed_);
}

void Timeline::WatchBusy() {
  greyed_ = busy_();
  setEnabled(ws_.m_bVideoOpen && !greyed_);
  if (!greyed_) busyWatch_->stop();
}

void Timeline::MoveTo(int frame) {
  int reached = frame;
  asCommand_([&] { reached = MoveToFrame(ws_, frame); });
  // Short of it: a single step failed at the frame on screen, the clip's last.
  if (reached < frame && ws_.m_bStepFailed) end_ = reached;
  Follow();
}

void Timeline::MovePending() {
  movePending_ = false;
  if (pending_ != ws_.m_nFrameNumber) MoveTo(pending_);
}
