// CTrackingDlg: the main window. It shows the workspace and turns the user's clicks, keys and
// drops into the engine's commands; it implements the front-end seam with widgets. It holds no
// state of the analysis: the workspace's members reach the controls through the data exchange.
#pragma once

#include <QtWidgets/QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "runs/buttons.h"
#include "runs/runs.h"
#include "workspace/buttons.h"
#include "workspace/workspace.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class PictureWidget;
class ResultPanel;
class AspectHolder;
class StatusStrip;
class Timeline;
class UpDown;

// "Save &Results..." in the File menu, among the menu's command numbers that do nothing else.
inline constexpr int kMenuSaveResults = 36872;

class CTrackingDlg : public QDialog, public Frontend {
  Q_OBJECT
 public:
  CTrackingDlg();
  ~CTrackingDlg() override;

  Workspace& workspace() { return ws_; }
  // The control with this id (its object name), or null.
  QWidget* Control(int id) const;
  // The menu entry with this command id, or null.
  QAction* MenuAction(int id) const;
  // Runs a command as a button, the menu or a timer does: one at a time, the window closing
  // only after the outermost has returned.
  void RunCommand(Command command);
  // Tests see the command each button, menu entry or key hands to RunCommand instead of its
  // running (empty: commands run).
  void WatchCommands(std::function<void(Command)> watcher) { watcher_ = std::move(watcher); }
  // A file handed to the window as a drop hands it: the automatic run on it.
  void OpenAsDropped(const std::string& path);
  // The window's own work at a new size, and painting it: the status bar made anew, the
  // picture drawn again from the primary slot.
  void PaintWindow();

  // --- the front-end seam ---
  void UpdateData(Workspace& ws, bool save) override;
  BoxAnswer MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons,
                       const std::string& caption) override;
  void SetStatus(int part, const std::string& text) override;
  std::optional<std::string> ChooseFile(const FileDialog& dialog) override;
  std::optional<std::string> ChooseFileShown(const FileDialog& dialog);
  bool ShowsFileDialogs() const override { return true; }
  void ShowPicture(const ImageBuffer& buffer, int scale, int width, int height) override;
  void ResizePicture(int width, int height) override;
  void RepaintWindow() override;
  void ShowFileName(const std::string& path) override;
  void ShowVideoFrame(Workspace& ws) override;
  void SetButtonCaption(int id, const std::string& caption) override;
  void StartTimer(int id, int milliseconds) override;
  void StopTimer(int id) override;
  void Configure(Workspace& ws) override;
  void Run3DViewer(Workspace& ws) override;
  bool PassTick(Workspace& ws) override;

  // The status part's text, for tests and the help.
  QString StatusText(int part) const;
  ResultPanel* Results() const { return panel_; }
  // Whether the workspace holds a flight that "Save Results..." has not written since it changed.
  bool HasUnsavedResult() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu(QMenuBar* bar);
  QWidget* BuildVideoGroup();
  QWidget* BuildOperationGroup();
  QWidget* BuildFilterGroup();
  QWidget* BuildAnalysisGroup();
  QWidget* BuildTracingGroup();
  QWidget* BuildBottomRow();
  QAbstractButton* AddButton(QWidget* parent, int id, const char* caption, std::string_view label);
  QLineEdit* AddNumberEdit(QWidget* parent, int id);
  // The up-down control of a member, with the range the parameter registry gives it.
  UpDown* AddUpDown(QWidget* parent, int id, QLineEdit* buddy, std::string_view member);
  QComboBox* AddList(QWidget* parent, int id, const std::vector<std::string_view>& items);
  void Register(QWidget* widget, int id);

  // The exchange in its visiting order; false when an integer edit did not parse (the
  // members before it took the new values). Quiet shows no box (painting exchanges too).
  bool Exchange(bool save, bool quiet);
  // The pointer moved or the right button went down at a point of the window.
  void PointerMoved(QPoint windowPoint, QPoint globalPoint);
  void RightButtonDown(QPoint windowPoint, QPoint globalPoint);
  int MapPoint(QPoint windowPoint, ImagePoint* image) const;
  void TimerFired(int id);
  // Runs work as a command: the commands it starts wait their turn, and a close asked for
  // meanwhile happens once the outermost command has returned.
  void AsCommand(const std::function<void()>& work);
  void ExportSelected(QMenu* menu, bool tables);
  void ShowHelp();
  void ShowAbout();
  void TearDown();

  // The automatic run as button 4, Enter and drops start it; its outcome goes to the panel.
  void RunAutomatic();
  // The path of the clip that is open ("" when none).
  std::string OpenClip() const;
  // Asked before video replaces an unsaved result; true when it may.
  bool MayOpenOver(const std::string& video);
  // The question before an unsaved result is lost (No is the default); true for Yes.
  bool MayLoseResult(const char* question);
  // The analysis of video as `analyze` makes it, then the run's end as the window ends it.
  void AnalyzeInWindow(const std::string& video);
  void TellNoRoute(const AnalysisReport& report);
  void NoteRun(RunResult result);
  // After the outermost command: the gathered failure boxes shown, the panel brought up to date.
  void CommandEnded();
  void UpdateResultPanel();
  void SaveResults();
  void SaveResultsAsked();  // the box or the folder dialog, and the writing
  // Asked before the window closes with an unsaved result; true when the window may close.
  bool ConfirmQuit();
  // Failure boxes of one command are gathered and shown as one, opening with a plain sentence.
  struct PendingBox {
    std::string text;
    BoxIcon icon;
    std::string caption;
  };
  void ShowGatheredBoxes();
  BoxAnswer ShowBox(const QString& text, const QString& details, BoxIcon icon, BoxButtons buttons,
                    const std::string& caption);

  Workspace ws_;
  std::map<int, QWidget*> controls_;
  std::map<int, QAction*> menuActions_;
  std::map<int, QTimer*> timers_;
  PictureWidget* videoScreen_ = nullptr;
  PictureWidget* picture_ = nullptr;
  QScrollArea* pictureArea_ = nullptr;
  QLabel* fileName_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
  StatusStrip* status_ = nullptr;
  QMenu* exportBitmaps_ = nullptr;
  QMenu* exportTables_ = nullptr;
  QWidget* help_ = nullptr;
  ResultPanel* panel_ = nullptr;
  AspectHolder* videoHolder_ = nullptr;  // the room the video screen grows in, keeping its aspect
  Timeline* timeline_ = nullptr;         // under the video screen
  std::vector<PendingBox> pendingBoxes_;
  RunResult lastRun_;
  AnalysisReport lastReport_;  // of the last analysis, for the panel's line of what was fitted
  std::string runClip_;        // the clip lastRun_ is of
  bool choosingForRun_ = false;
  bool analysing_ = false;  // the gathered failure boxes wait for the analysis's end
  uint64_t runsNoted_ = 0;     // every run noted shows its own panel, also one with the same tables
  const RunResult& CurrentRun() const;  // the open dialog is Automatic's: it asks about the result itself
  qint64 runStartedMs_ = 0;
  qint64 runEndedMs_ = 0;  // when the run's 3D view began: the summary's time leaves the viewing out
  double lastRunSeconds_ = 0;
  uint64_t shownResult_ = 0;  // the fingerprint of what the panel shows
  uint64_t savedResult_ = 0;  // the fingerprint of what was last saved
  std::string shownInfo_;         // the text last put into the information box
  QLineEdit* lastFailedEdit_ = nullptr;  // told "Please enter an integer." and not edited since
  std::function<void(Command)> watcher_;
  int commandDepth_ = 0;
  bool inPassTick_ = false;
  bool closeRequested_ = false;
  bool tornDown_ = false;
};
