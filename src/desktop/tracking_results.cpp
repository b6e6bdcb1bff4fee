// The window's side of a result: the panel after every command, "Save Results...", the question
// before an unsaved result is lost, and the failure boxes told once in plain words.
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <cctype>
#include <cstring>

#include "analysis/analysis.h"
#include "results/save_results.h"
#include "desktop/plain_messages.h"
#include "desktop/result_panel.h"
#include "desktop/shell.h"
#include "desktop/tracking_dlg.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

// FNV-1a over the bytes of the tables that make a result.
template <class Row>
void Mix(uint64_t& hash, const std::vector<Row>& rows) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rows.data());
  for (size_t i = 0; i < rows.size() * sizeof(Row); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  hash = (hash ^ rows.size()) * 1099511628211ull;
}

uint64_t ResultFingerprint(const Workspace& ws, RunOutcome outcome) {
  uint64_t hash = 14695981039346656037ull;
  Mix(hash, ws.tables.vtr3DCoordinate);
  Mix(hash, ws.tables.vtrNodeInformation);
  return (hash ^ uint64_t(outcome)) * 1099511628211ull;
}

// The results go into a folder: a name typed that does not exist yet is the folder to make, and
// one that exists is taken as it is rather than opened.
class ResultsFolderDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty()) {
      const QFileInfo info(chosen.front());
      if (!info.exists() || info.isDir()) {
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

void CTrackingDlg::RunAutomatic() {
  if (tornDown_) return;
  // Watched, the button hands over the table's command as every other button does.
  if (watcher_) return watcher_(FindButton("Automatic")->command);
  AsCommand([&] {
    runStartedMs_ = QDateTime::currentMSecsSinceEpoch();
    runEndedMs_ = 0;
    ws_.UpdateData(true);
    // "&Finished": the amended nodes make the flight; the run it finishes was the analysis.
    if (ws_.m_strAutomaticCaption != "&Automatic") return NoteRun(AutomaticRun(ws_));
    // The dialog opens on the open clip, so Enter takes it; cancelled, the open clip is the one.
    choosingForRun_ = true;
    const std::optional<std::string> chosen = ChooseFile(VideoFileDialog(OpenClip()));
    choosingForRun_ = false;
    RestoreStartDirectory(ws_);
    if (!chosen && OpenClip().empty()) {
      ws_.Message("Please Select a File First!", BoxIcon::Warning);
      return;
    }
    const std::string video = chosen ? *chosen : OpenClip();
    if (!MayOpenOver(video)) return;
    AnalyzeInWindow(video);
  });
}

std::string CTrackingDlg::OpenClip() const { return ws_.m_bVideoOpen ? ws_.m_strOpenClip : std::string(); }

bool CTrackingDlg::MayOpenOver(const std::string& video) {
  // The same clip again is the user's own rerun: only another clip loses the result unasked.
  if (!HasUnsavedResult() || video == OpenClip()) return true;
  return MayLoseResult("Open another clip? The analysis has not been saved.");
}

bool CTrackingDlg::MayLoseResult(const char* question) {
  QMessageBox box(QMessageBox::Question, kCaption, question, QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("messagebox");
  box.setInformativeText("Save Results... in the File menu writes it to a folder first.");
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void CTrackingDlg::AnalyzeInWindow(const std::string& video) {
  // The analysis the command line makes, with the window's pacing and its one question first.
  AnalysisOptions options;
  options.questions.askConfigure = true;
  analysing_ = true;
  const AnalysisReport report = AnalyzeVideo(ws_, video, options);
  analysing_ = false;
  // A run the fit went on from: its missing path is no longer the news.
  if (report.run.outcome == RunOutcome::Reconstructed)
    std::erase_if(pendingBoxes_, [](const PendingBox& b) { return b.text.rfind("Error in spline vector!", 0) == 0; });
  if (report.run.outcome == RunOutcome::NotRun) return;
  lastReport_ = report;
  NoteRun(report.run);
  if (report.run.outcome == RunOutcome::Reconstructed) {
    // The panel shows the result before the amend question and the viewer.
    UpdateResultPanel();
    NoteRun(EndReconstructedRun(ws_, report.run));
  } else if (report.run.outcome == RunOutcome::NoRoute) {
    EndRunWithoutRoute(ws_, report.run);
    TellNoRoute(report);
  }
}

void CTrackingDlg::TellNoRoute(const AnalysisReport& report) {
  // One box: what was tried, what to try; the failures of the passes that led to it in its details.
  QString details;
  for (const PendingBox& b : pendingBoxes_) {
    if (!details.isEmpty()) details += "\n\n";
    details += QString::fromStdString(b.text);
  }
  details.replace("\r\n", "\n");
  pendingBoxes_.clear();
  std::string tried = report.Tried();
  if (!tried.empty()) tried[0] = char(std::toupper(static_cast<unsigned char>(tried[0])));
  ShowBox(QString::fromStdString("No ball path was found in this clip.\n\nTried: " + tried +
                                 ".\n\nTry Configure: place the search region over the ball's path, the pitcher "
                                 "and the catcher, and set the ball's size. Then press Automatic again."),
          details, BoxIcon::Warning, BoxButtons::Ok, kCaption);
}

void CTrackingDlg::NoteRun(RunResult result) {
  // The "&Finished" branch does not count or time the clip again: the run it finishes did.
  const bool finishing = lastRun_.amending && !result.amending;
  if (finishing) result.frames = lastRun_.frames;
  if (result.outcome == RunOutcome::NotRun) return;
  // A file that did not open leaves the open clip and what it found.
  if (result.outcome == RunOutcome::CouldNotOpen && ws_.m_bVideoOpen) return;
  if (!finishing && result.outcome != lastReport_.run.outcome) lastReport_ = AnalysisReport{};
  lastRun_ = result;
  runClip_ = OpenClip();
  ++runsNoted_;
  const qint64 ended = runEndedMs_ > 0 ? runEndedMs_ : QDateTime::currentMSecsSinceEpoch();
  if (!finishing) lastRunSeconds_ = double(ended - runStartedMs_) / 1000.0;
}

void CTrackingDlg::CommandEnded() {
  ShowGatheredBoxes();
  UpdateResultPanel();
  if (closeRequested_) close();
}

void CTrackingDlg::UpdateResultPanel() {
  if (tornDown_ || !panel_) return;
  // The plot is drawn again only when the result changed, not after every step.
  const RunResult& run = CurrentRun();
  const uint64_t now = ResultFingerprint(ws_, run.outcome) ^ (runsNoted_ * 1099511628211ull);
  if (now == shownResult_) return;
  shownResult_ = now;
  const ResultTexts texts = ResultTextsOf(ws_, run.outcome, run.frames, runClip_ == OpenClip() ? lastReport_.fit : FitNote{});
  panel_->Show(texts, ws_);
  if (QAction* save = MenuAction(kMenuSaveResults)) save->setEnabled(panel_->SaveButton()->isEnabled());
}

bool CTrackingDlg::HasUnsavedResult() const {
  return !ws_.tables.vtr3DCoordinate.empty() && ResultFingerprint(ws_, CurrentRun().outcome) != savedResult_;
}

const RunResult& CTrackingDlg::CurrentRun() const {
  // What the last run found is the open clip's only while that clip stays open.
  static const RunResult none;
  return !runClip_.empty() && runClip_ == OpenClip() ? lastRun_ : none;
}

void CTrackingDlg::SaveResults() {
  if (commandDepth_ > 0 || tornDown_) return;
  AsCommand([&] { SaveResultsAsked(); });
}

void CTrackingDlg::SaveResultsAsked() {
  const bool something = !ws_.tables.vtr3DCoordinate.empty() || CurrentRun().outcome == RunOutcome::NoRoute;
  if (!ws_.m_bVideoOpen || !something) {
    ShowBox("There is no result to save yet. Open a clip and press Automatic first.", QString(), BoxIcon::Warning,
            BoxButtons::Ok, kCaption);
  } else {
    ResultsFolderDialog chooser(this, "Zelvaro - Save Results...");
    chooser.setObjectName("filedialog");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setLabelText(QFileDialog::Accept, "&Save");
    chooser.setLabelText(QFileDialog::FileName, "Folder:");
    const QString suggested = QString::fromStdString(DefaultResultsFolder(ws_.m_szVideoFile));
    chooser.setDirectory(QFileInfo(suggested).absolutePath());
    chooser.selectFile(suggested);
    const bool chosen = chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
    RestoreStartDirectory(ws_);
    if (chosen) {
      const std::string folder = chooser.selectedFiles().front().toStdString();
      std::string error;
      if (SaveResultsFolder(ws_, folder, CurrentRun().frames, lastRunSeconds_, &error)) {
        savedResult_ = ResultFingerprint(ws_, CurrentRun().outcome);
        SetStatus(0, "Results saved in " + folder);
      } else {
        ShowBox("The results could not be saved there. Choose another folder.", QString::fromStdString(error),
                BoxIcon::Error, BoxButtons::Ok, kCaption);
      }
    }
  }
}

bool CTrackingDlg::ConfirmQuit() {
  return !HasUnsavedResult() || MayLoseResult("Quit Zelvaro? The analysis has not been saved.");
}

void CTrackingDlg::ShowGatheredBoxes() {
  if (pendingBoxes_.empty()) return;
  const std::vector<PendingBox> boxes = std::move(pendingBoxes_);
  pendingBoxes_.clear();
  std::vector<std::string> texts;
  QString details;
  BoxIcon icon = BoxIcon::Warning;
  for (const PendingBox& b : boxes) {
    texts.push_back(b.text);
    if (!details.isEmpty()) details += "\n\n";
    details += QString::fromStdString(b.text);
    if (b.icon == BoxIcon::Error || b.text.rfind("Failed Command!", 0) == 0) icon = BoxIcon::Error;
  }
  details.replace("\r\n", "\n");
  ShowBox(QString::fromStdString(PlainSentenceFor(texts)), details, icon, BoxButtons::Ok, boxes.front().caption);
}
