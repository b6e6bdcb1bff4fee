// What surrounds the window's controls: the status bar of six parts, the application icon,
// the About box, the help window and the two start-up checks.
#pragma once

#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

class QLabel;
struct Workspace;

inline constexpr char kCaption[] = "Zelvaro v2.61.1";

// The six status parts with their right edges W - 550, W - 380, W - 290, W - 170, W - 50 and the
// bar's end, W the window's outer width.
class StatusStrip : public QWidget {
  Q_OBJECT
 public:
  explicit StatusStrip(QWidget* parent);
  // Made anew for a window of this outer width: "Ready" in part 0, the others empty.
  void Recreate(int outerWidth);
  void SetText(int part, const QString& text);
  QString Text(int part) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();
  QLabel* parts_[6] = {};
  int outerWidth_ = 0;
};

// The application's icon: a ball with its stitches.
QIcon ApplicationIcon();
// The About box, shown modally.
void ShowAboutBox(QWidget* parent);
// The help window with the workflow and the keys (not modal; one per window).
QWidget* CreateHelpWindow(QWidget* parent);

// The start-up checks; each shows its box through the workspace when it fails.
bool CheckVideoRenderer(Workspace& ws);
bool CheckDisplay(Workspace& ws, const QWidget* window);
