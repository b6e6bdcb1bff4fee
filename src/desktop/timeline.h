// The timeline under the video screen: a slider over the clip's frames that follows the frame on
// screen, and the keys Left, Right, Home and End wherever the focus is not in an edit. It moves
// the video only by the clip's own steps and rewinds (StepFrames, Stop), as the Step and Stop
// buttons do, so what the analysis reads next is what it would read after those.
#pragma once

#include <QtWidgets/QSlider>
#include <functional>
#include <string>

struct Workspace;
class MediaSource;
class QTimer;

// Moves the open video to frame `frame` of the analysis (1 is the first): forward from the frame
// on screen, or from frame 1 after a rewind. The frame reached, short of `frame` when the clip
// ends first; the frame number always names the frame on screen.
int MoveToFrame(Workspace& ws, int frame);

class Timeline : public QSlider {
  Q_OBJECT
 public:
  // asCommand runs a move as the window runs its commands: one at a time, and never while a
  // run or another command is going on; busy says whether one is. The keys act on the window.
  Timeline(Workspace& ws, std::function<void(const std::function<void()>&)> asCommand, std::function<bool()> busy,
           QWidget* window);
  // The frame on screen and the clip's length as the slider shows them; moves nothing.
  void Follow();
  // The video to that frame, as a command; the slider follows.
  void MoveTo(int frame);
  // The clip's last frame as far as it is known (the container's count until a step finds the end).
  int LastFrame() const;

 private:
  void MovePending();
  // Greyed while a command outlasts a moment (a run): quick ones (a step, a play tick) leave
  // the slider, and its keyboard focus, alone.
  void WatchBusy();

  Workspace& ws_;
  std::function<void(const std::function<void()>&)> asCommand_;
  std::function<bool()> busy_;
  QTimer* busyWatch_;
  const MediaSource* media_ = nullptr;  // the video the end below belongs to
  std::string video_;
  int end_ = 0;                         // the frame a step found the clip's end at; 0: not yet
  int pending_ = 0;                     // where the slider was dragged to, not yet shown
  bool movePending_ = false;
  bool following_ = false;
  bool greyed_ = false;  // a command has outlasted the moment
};
