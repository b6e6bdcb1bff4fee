// The seam between the engine and whoever shows its state: the desktop window, the command
// line, or a test. Everything a command shows or asks goes through here, so one code path
// serves all of them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ImageBuffer;
struct Workspace;

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

// How far a run's pass has come: pass 1 is the analysis pass, 2 the fine-tune pass; the step
// about to run works on frame `frame` (a presented frame) of `frames` (0 when not known).
struct PassProgress {
  int pass = 0;
  int frame = 0;
  int frames = 0;
};

struct FileDialog {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // label, pattern
  bool save = false;              // save dialog (asks before overwriting) or open dialog
  bool mustExist = false;         // the open dialog accepts only an existing file
  std::string initial;            // the file the dialog opens on, selected ("" for none)
};

// Button ids whose captions carry state.
inline constexpr int kButtonAutomatic = 4;
inline constexpr int kButtonManual = 6;
inline constexpr int kButtonPlay = 1004;

// Window timer ids.
inline constexpr int kPlayTimer = 101;
inline constexpr int kAnalyzeTimer = 104;
inline constexpr int kFineTuneTimer = 105;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // save = true copies the controls into the members, false the members into the controls.
  virtual void UpdateData(Workspace&, bool /*save*/) {}
  virtual BoxAnswer MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons,
                               const std::string& caption) = 0;
  // Status parts 0..5 of the status bar.
  virtual void SetStatus(int part, const std::string& text) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialog& dialog) = 0;
  // Whether ChooseFile shows the user a real dialog, which may leave the process's working
  // directory elsewhere: only then is it set back afterwards. A front end without dialogs
  // neither changes the working directory nor depends on it, so several workspaces can run
  // at once in one process.
  virtual bool ShowsFileDialogs() const { return false; }

  // Drawing: the picture control, the whole window, the file name label, button captions.
  virtual void ShowPicture(const ImageBuffer& /*buffer*/, int /*scale*/, int /*width*/, int /*height*/) {}
  virtual void ResizePicture(int /*width*/, int /*height*/) {}
  virtual void RepaintWindow() {}
  virtual void ShowFileName(const std::string& /*path*/) {}
  // The frame on screen changed (a step, a rewind, an open or a teardown): the video screen
  // shows the media source's frame again, or black without one.
  virtual void ShowVideoFrame(Workspace&) {}
  virtual void SetButtonCaption(int /*id*/, const std::string& /*caption*/) {}
  virtual void StartTimer(int /*id*/, int /*milliseconds*/) {}
  virtual void StopTimer(int /*id*/) {}

  // The configuration sheet, run modally; the 3D viewer, run until it is closed.
  virtual void Configure(Workspace&) {}
  virtual void Run3DViewer(Workspace&) {}

  // One turn of an automatic run's pass loop after a step: pace, repaint, take the pending key
  // and mouse input away. False when the user pressed Esc.
  virtual bool PassTick(Workspace&) { return true; }
  // Before each step of a run's pass: where the pass is, as numbers.
  virtual void ShowPassProgress(const PassProgress&) {}
};

// Shows nothing, answers No and Cancel, chooses no file: for code that runs without a front end.
class SilentFrontend : public Frontend {
 public:
  BoxAnswer MessageBox(const std::string&, BoxIcon, BoxButtons buttons, const std::string&) override {
    return buttons == BoxButtons::Ok ? BoxAnswer::Ok
           : buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
  }
  void SetStatus(int, const std::string&) override {}
  std::optional<std::string> ChooseFile(const FileDialog&) override { return std::nullopt; }
};
