#include "desktop/tracking_dlg.h"

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollArea>

#include "desktop/close_requests.h"
#include "desktop/configure_sheet.h"
#include "desktop/control_ids.h"
#include "desktop/display_widgets.h"
#include "desktop/crlf_text.h"
#include "desktop/plain_messages.h"
#include "desktop/shell.h"
#include "desktop/viewer_screen.h"
#include "detect/amend.h"
#include "detect/detect.h"
#include "runs/runs.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

// Takes the key and mouse input away while a pass of the automatic run waits out its pace,
// noting a press of Esc.
class PassInputFilter : public QObject {
 public:
  bool escPressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escPressed = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

QMessageBox::Icon BoxIconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// The answer a box gives without being shown, as the silent front end gives it.
BoxAnswer UnshownAnswer(BoxButtons buttons) {
  return buttons == BoxButtons::Ok ? BoxAnswer::Ok : buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
}

// "Label (*.a; *.b)" with the pattern "*.a; *.b" as a filter Qt shows with that label and
// matches with those patterns.
QString QtFilter(const std::string& label, const std::string& pattern) {
  QString patterns = QString::fromStdString(pattern);
  patterns.replace(';', ' ');
  return QString::fromStdString(label) + " (" + patterns.simplified() + ")";
}

// "*.bmp" gives "bmp"; "*.*" and anything else no extension.
QString FilterExtension(const std::string& pattern) {
  if (pattern.size() > 2 && pattern.rfind("*.", 0) == 0 && pattern.find_first_of("*;?", 2) == std::string::npos)
    return QString::fromStdString(pattern.substr(2));
  return {};
}

}  // namespace

CTrackingDlg::CTrackingDlg() {
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setObjectName("102");
  setWindowIcon(ApplicationIcon());
  setWindowTitle(kCaption);
  setAcceptDrops(true);
  setSizeGripEnabled(false);
  BuildControls();
  auto* bar = new QMenuBar(this);
  BuildMenu(bar);
  layout()->setMenuBar(bar);
  for (int id : {kPlayTimer, kAnalyzeTimer, kFineTuneTimer}) {
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { TimerFired(id); });
    timers_[id] = timer;
  }
  ws_.ui = this;
  // A close request that comes while a command's dialog is open is kept for the command's end.
  WatchBlockedCloseRequests(this, this, [this] {
    if (commandDepth_ > 0) closeRequested_ = true;
  });
  // Without a window manager a window keeps the size it is given: the smallest screen the
  // program runs on, less a title bar and a panel; the layout's minimum holds every control,
  // and the window is never made smaller than that.
  setMinimumSize(minimumSizeHint());
  resize(QSize(1024, 720).expandedTo(minimumSizeHint()));
  InitializeWorkspace(ws_);
  // The window's 3D view frames the flight over a ground; the command line's stays as specified.
  ws_.m_bViewerGuides = true;
  ShowVideoFrame(ws_);
  UpdateResultPanel();
  // Enter runs the default button, as the help says: the focus starts on it.
  controls_.at(kButtonAutomatic)->setFocus();
}

CTrackingDlg::~CTrackingDlg() { TearDown(); }

void CTrackingDlg::TearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  for (auto& [id, timer] : timers_) timer->stop();
  TeardownGraph(ws_);
  EmptyTables(ws_.tables);
  // Whatever runs after this (a late timer, a destructor) talks to no widget.
  ws_.ui = &ws_.silentUi;
}

QWidget* CTrackingDlg::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QAction* CTrackingDlg::MenuAction(int id) const {
  auto it = menuActions_.find(id);
  return it == menuActions_.end() ? nullptr : it->second;
}

void CTrackingDlg::RunCommand(Command command) {
  if (tornDown_ || !command) return;
  if (watcher_) return watcher_(command);
  AsCommand([&] { command(ws_); });
}

void CTrackingDlg::AsCommand(const std::function<void()>& work) {
  ++commandDepth_;
  work();
  --commandDepth_;
  if (commandDepth_ == 0) CommandEnded();
}

// --- the shell: menu, accelerators, exports, help ---

void CTrackingDlg::BuildMenu(QMenuBar* bar) {
  auto add = [this](QMenu* menu, int id, const QString& text, std::function<void()> action) {
    QAction* entry = menu->addAction(text);
    entry->setObjectName(QString::number(id));
    menuActions_[id] = entry;
    connect(entry, &QAction::triggered, this, std::move(action));
    return entry;
  };
  QMenu* file = bar->addMenu("&File");
  QAction* open = add(file, kMenuOpenVideoFile, "&Open Video File", [this] { RunCommand(Browse); });
  open->setShortcut(QKeySequence("Ctrl+O"));
  // The accelerators work whichever control has the focus.
  open->setShortcutContext(Qt::WindowShortcut);
  addAction(open);
  file->addSeparator();
  exportBitmaps_ = file->addMenu("Export &Bitmap");
  exportTables_ = file->addMenu("Export &Data");
  for (int j = 0; j < 4; ++j) {
    QAction* entry = add(exportBitmaps_, kMenuFirstBitmap + j,
                         QString("&%1 %2").arg(j).arg(QString::fromUtf8(kDisplaySlotNames[j].data(),
                                                                         int(kDisplaySlotNames[j].size()))),
                         [] {});
    entry->setCheckable(true);
    entry->setChecked(true);
  }
  exportBitmaps_->addSeparator();
  add(exportBitmaps_, kMenuExportSelectedBitmap, "Export Selected &Bitmap", [this] { ExportSelected(exportBitmaps_, false); });
  for (int i = 0; i < 8; ++i) {
    QAction* entry = add(exportTables_, kMenuFirstTable + i,
                         QString("&%1 %2").arg(i).arg(QString::fromUtf8(kTableNames[i].data(), int(kTableNames[i].size()))),
                         [] {});
    entry->setCheckable(true);
    entry->setChecked(true);
  }
  exportTables_->addSeparator();
  add(exportTables_, kMenuExportSelectedData, "Export Selected &Data", [this] { ExportSelected(exportTables_, true); });
  QAction* save = add(file, kMenuSaveResults, "Save &Results...", [this] { SaveResults(); });
  save->setShortcut(QKeySequence("Ctrl+S"));
  save->setShortcutContext(Qt::WindowShortcut);
  addAction(save);
  file->addSeparator();
  // Esc itself is the window's: it closes the window unless a pass takes the keyboard.
  add(file, kMenuExit, "E&xit\tEsc", [this] { close(); });
  QMenu* help = bar->addMenu("&Help");
  QAction* content = add(help, kMenuContent, "&Content...", [this] { ShowHelp(); });
  content->setShortcut(QKeySequence(Qt::Key_F1));
  content->setShortcutContext(Qt::WindowShortcut);
  addAction(content);
  help->addSeparator();
  add(help, kMenuAbout, "&About Zelvaro...", [this] { ShowAbout(); });
}

void CTrackingDlg::ExportSelected(QMenu* menu, bool tables) {
  // Every checked entry, as the table or slot its id stands for.
  std::vector<std::string> names;
  const int first = tables ? kMenuFirstTable : kMenuFirstBitmap;
  const size_t count = tables ? kTableNames.size() : std::size(kDisplaySlotNames);
  for (const QAction* entry : menu->actions()) {
    const size_t index = size_t(entry->objectName().toInt() - first);
    if (entry->isChecked() && index < count)
      names.emplace_back(tables ? kTableNames[index] : kDisplaySlotNames[index]);
  }
  AsCommand([&] {
    if (tables) {
      ExportSelectedTables(ws_, names);
    } else {
      ExportSelectedBitmaps(ws_, names);
    }
  });
}

void CTrackingDlg::ShowHelp() {
  if (!help_) help_ = CreateHelpWindow(this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void CTrackingDlg::ShowAbout() { ShowAboutBox(this); }

// --- the seam ---

void CTrackingDlg::UpdateData(Workspace&, bool save) { Exchange(save, false); }

BoxAnswer CTrackingDlg::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons,
                                   const std::string& caption) {
  // A window that is closing asks nothing more: the command runs out with the answers a
  // window-less run gets.
  if (closeRequested_ || tornDown_) return UnshownAnswer(buttons);
  // A failure is told once with what led to it: the boxes of one command that report it are
  // gathered and shown together when the command has nothing more to say.
  if (buttons == BoxButtons::Ok && IsFailureText(text)) {
    pendingBoxes_.push_back({text, icon, caption});
    if (commandDepth_ == 0) ShowGatheredBoxes();
    return BoxAnswer::Ok;
  }
  ShowGatheredBoxes();
  return ShowBox(FromCrLf(text), QString(), icon, buttons, caption);
}

BoxAnswer CTrackingDlg::ShowBox(const QString& text, const QString& details, BoxIcon icon, BoxButtons buttons,
                                const std::string& caption) {
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == BoxButtons::OkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == BoxButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == BoxButtons::YesNoCancel) set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(BoxIconOf(icon), QString::fromStdString(caption), text, set, isVisible() ? this : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setObjectName("messagebox");
  if (!details.isEmpty()) box.setDetailedText(details);
  switch (box.exec()) {
    case QMessageBox::Ok: return BoxAnswer::Ok;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    default: return buttons == BoxButtons::Ok ? BoxAnswer::Ok : UnshownAnswer(buttons);
  }
}

void CTrackingDlg::SetStatus(int part, const std::string& text) {
  status_->SetText(part, QString::fromStdString(text));
}

QString CTrackingDlg::StatusText(int part) const { return status_->Text(part); }

std::optional<std::string> CTrackingDlg::ChooseFile(const FileDialog& dialog) {
  if (closeRequested_ || tornDown_) return std::nullopt;
  ShowGatheredBoxes();
  std::optional<std::string> chosen = ChooseFileShown(dialog);
  // Another clip opened over an unsaved result: asked first (Automatic asks once it knows which).
  const bool video = !dialog.save && dialog.title == VideoFileDialog("").title;
  if (chosen && video && !choosingForRun_ && *chosen != OpenClip() && !MayOpenOver(*chosen)) return std::nullopt;
  return chosen;
}

std::optional<std::string> CTrackingDlg::ChooseFileShown(const FileDialog& dialog) {
  QFileDialog chooser(this, QString::fromStdString(dialog.title));
  chooser.setObjectName("filedialog");
  // Qt's own dialog: the same on every desktop, and one the keyboard and the tests can drive.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  // The list shows each filter's label as it stands; Qt matches the patterns given after it.
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  chooser.setAcceptMode(dialog.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  chooser.setFileMode(dialog.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  std::vector<QString> extensions;
  for (const auto& [label, pattern] : dialog.filters) {
    filters << QtFilter(label, pattern);
    extensions.push_back(FilterExtension(pattern));
  }
  chooser.setNameFilters(filters);
  // A name typed without an extension gets the selected filter's.
  auto suffixFor = [filters, extensions](const QString& filter) {
    const qsizetype i = filters.indexOf(filter);
    return i >= 0 ? extensions[size_t(i)] : QString();
  };
  chooser.setDefaultSuffix(extensions.empty() ? QString() : extensions.front());
  if (!dialog.initial.empty()) {
    const QFileInfo initial(QString::fromStdString(dialog.initial));
    chooser.setDirectory(initial.absolutePath());
    chooser.selectFile(initial.fileName());
  }
  connect(&chooser, &QFileDialog::filterSelected, &chooser,
          [&chooser, suffixFor](const QString& filter) { chooser.setDefaultSuffix(suffixFor(filter)); });
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  // A name typed over the file the dialog opened on comes after it in the selection.
  return chooser.selectedFiles().back().toStdString();
}

void CTrackingDlg::ShowPicture(const ImageBuffer& buffer, int scale, int width, int height) {
  picture_->SetPicture(BuildScaledPicture(buffer, scale, width, height), width, height);
}

void CTrackingDlg::ResizePicture(int width, int height) {
  picture_->setFixedSize(std::max(width, 0), std::max(height, 0));
  picture_->repaint();
}

void CTrackingDlg::RepaintWindow() {
  repaint();
  PaintWindow();
}

void CTrackingDlg::PaintWindow() {
  if (!ws_.m_bVideoOpen || ws_.m_bViewerShown) return;
  // Painting reads the controls quietly: a box from inside a repaint would bring the next one.
  Exchange(true, true);
  RenderSlot(ws_, FindSlot(ws_, ws_.m_strPrimary), ws_.m_nScale);
}

void CTrackingDlg::ShowFileName(const std::string& path) {
  fileName_->setText(path.empty() ? QString("<no file selected>") : QString::fromStdString(path));
  // What the panel says belongs to the clip it was found in (CurrentRun): a file that does not
  // open leaves the open clip's result in place.
}

void CTrackingDlg::ShowVideoFrame(Workspace& ws) {
  // The screen keeps the video's aspect; without one, the Part's own.
  if (ws.m_pMedia && ws.m_nWidth > 0 && ws.m_nHeight > 0) {
    videoHolder_->SetAspect(ws.m_nWidth, ws.m_nHeight);
  } else {
    videoHolder_->SetAspect(303, 214);
  }
  const int w = videoScreen_->width(), h = videoScreen_->height();
  videoScreen_->SetPicture(RenderVideoScreen(ws.m_pMedia.get(), w, h), w, h);
}

void CTrackingDlg::SetButtonCaption(int id, const std::string& caption) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setText(QString::fromStdString(caption));
}

void CTrackingDlg::StartTimer(int id, int milliseconds) {
  if (auto it = timers_.find(id); it != timers_.end()) it->second->start(milliseconds);
}

void CTrackingDlg::StopTimer(int id) {
  if (auto it = timers_.find(id); it != timers_.end()) it->second->stop();
}

void CTrackingDlg::TimerFired(int id) {
  // One command at a time: a tick that comes while another command (or its box) runs is let go,
  // as the pass loop does not serve the timers either.
  if (commandDepth_ > 0) return;
  AsCommand([&] {
    if (id == kPlayTimer) {
      PlayTimerTick(ws_);
    } else {
      AnalyzeTimerTick(ws_, id);
    }
  });
}

void CTrackingDlg::Configure(Workspace& ws) {
  ShowGatheredBoxes();
  if (!closeRequested_) RunConfigureSheet(ws, this);
}

void CTrackingDlg::Run3DViewer(Workspace& ws) {
  ShowGatheredBoxes();
  // The result is in sight while the replay runs.
  UpdateResultPanel();
  if (closeRequested_) return;
  if (runEndedMs_ == 0) runEndedMs_ = QDateTime::currentMSecsSinceEpoch();
  const QImage last = RunDesktopViewer(ws, videoScreen_);
  if (!last.isNull()) videoScreen_->SetImage(last);
}

bool CTrackingDlg::PassTick(Workspace&) {
  // An analysis tells its failures once it has decided what they come to.
  if (!analysing_) ShowGatheredBoxes();
  if (closeRequested_) return false;
  // The pace: 100 ms, during which the window paints and resizes but takes no input.
  PassInputFilter filter;
  qApp->installEventFilter(&filter);
  inPassTick_ = true;
  QEventLoop wait;
  QTimer::singleShot(100, Qt::PreciseTimer, &wait, &QEventLoop::quit);
  wait.exec();
  // What came in meanwhile is taken away too.
  QCoreApplication::processEvents();
  inPassTick_ = false;
  qApp->removeEventFilter(&filter);
  return !filter.escPressed && !closeRequested_;
}
