// The front end without a window: messages and status texts go to stderr, questions and file
// dialogs take scripted answers, drawing does nothing. The command line and the tests use it.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "workspace/frontend.h"

class HeadlessFrontend : public Frontend {
 public:
  struct Box {
    std::string text;
    BoxIcon icon;
    BoxButtons buttons;
    BoxAnswer answer;
  };

  // Scripted answers, taken in order. An empty queue answers questions No (Cancel where the
  // buttons are OK and Cancel) and cancels dialogs.
  std::deque<BoxAnswer> answers;
  std::deque<std::optional<std::string>> files;
  // A pass loop reports Esc at this tick (counted from 1 over the whole run); 0 never.
  int escAtTick = 0;
  // Act as a front end whose file dialogs are real (and may move the working directory), for
  // tests of the window's behaviour; the command line's are scripted answers.
  bool realFileDialogs = false;

  // What was shown, for tests.
  std::vector<Box> boxes;
  std::vector<FileDialog> dialogs;
  std::string status[6];
  std::vector<std::string> statusLog;  // every status part 0 text, in order (when logStatus)
  int viewerRuns = 0;
  int configureRuns = 0;
  int ticks = 0;
  std::vector<std::string> captions;  // "id=caption" in order

  bool echoMessages = true;   // boxes to stderr
  bool echoQuestions = true;  // and the questions among them
  bool echoStatus = false;   // status texts to stderr
  bool logStatus = false;
  std::ostream* err;
  std::function<void(int part, const std::string& text)> onStatus;
  std::function<void(const PassProgress&)> onProgress;

  HeadlessFrontend();

  BoxAnswer MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons,
                       const std::string& caption) override;
  void SetStatus(int part, const std::string& text) override;
  std::optional<std::string> ChooseFile(const FileDialog& dialog) override;
  bool ShowsFileDialogs() const override { return realFileDialogs; }
  void ShowPassProgress(const PassProgress& progress) override {
    if (onProgress) onProgress(progress);
  }
  void SetButtonCaption(int id, const std::string& caption) override;
  void Configure(Workspace&) override { ++configureRuns; }
  void Run3DViewer(Workspace&) override { ++viewerRuns; }
  bool PassTick(Workspace&) override;

  // The texts of the boxes shown so far, for tests.
  std::vector<std::string> BoxTexts() const;
};
