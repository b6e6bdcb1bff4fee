// The result panel beside the pictures: what the last run found, in plain sight. It reads the
// workspace as `zelvaro analyze` does for its summary (the same speeds, the same warnings, the
// same plot), so the window and the command line never disagree.
#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "runs/runs.h"

class QLabel;
class QPushButton;
struct Workspace;

// The panel's texts for a workspace after a run with this outcome; all empty before any run.
struct ResultTexts {
  std::string headline;               // the two speeds, or what went wrong
  std::vector<std::string> facts;     // ranges, flight time, nodes, changed settings
  std::vector<std::string> warnings;  // one plain sentence each
  bool found = false;                 // a flight was reconstructed: the plot goes with it
};
// fit is what the analysis's fit did (its one line leads the settings).
ResultTexts ResultTextsOf(const Workspace& ws, RunOutcome outcome, int clipFrames, const FitNote& fit = {});

// "Intensity Threshold (color): 140 (default 150)" for each analysis setting that differs
// from the start-up defaults: all, those fitted to the clip, or the others (the user's).
enum class SettingsOf { All, Fit, User };
std::vector<std::string> ChangedSettings(const Workspace& ws, SettingsOf whose = SettingsOf::All);

class ResultPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ResultPanel(QWidget* parent);
  // Shows texts; the plot is drawn from the workspace when a flight was found.
  void Show(const ResultTexts& texts, const Workspace& ws);
  QPushButton* SaveButton() const { return save_; }
  // Everything the panel says, line by line (for tests and the screen reader alike).
  QString Text() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitPlot();
  QPixmap plotImage_;
  QLabel* headline_;
  QLabel* facts_;
  QLabel* warnings_;
  QLabel* plot_;
  QPushButton* save_;
};
