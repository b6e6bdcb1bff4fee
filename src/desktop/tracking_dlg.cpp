#include "desktop/tracking_dlg.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollArea>

#include "desktop/configure_sheet.h"
#include "desktop/display_widgets.h"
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
  // Without a window manager a window keeps the size it is given: the smallest screen the
  // program runs on, less a title bar and a panel; the layout's minimum holds every control.
  resize(QSize(1024, 720).expandedTo(minimumSizeHint()));
  InitializeWorkspace(ws_);
  ShowVideoFrame(ws_);
  controls_.at(1001)->setFocus();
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
  ++commandDepth_;
  command(ws_);
  --commandDepth_;
  if (commandDepth_ == 0 && closeRequested_) close();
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
  QAction* open = add(file, 36864, "&Open Video File", [this] { RunCommand(Browse); });
  open->setShortcut(QKeySequence("Ctrl+O"));
  // The accelerators work whichever control has the focus.
  open->setShortcutContext(Qt::WindowShortcut);
  addAction(open);
  file->addSeparator();
  exportBitmaps_ = file->addMenu("Export &Bitmap");
  exportTables_ = file->addMenu("Export &Data");
  for (int j = 0; j < 4; ++j) {
    QAction* entry = add(exportBitmaps_, 37128 + j,
                         QString("&%1 %2").arg(j).arg(QString::fromUtf8(kDisplaySlotNames[j].data(),
                                                                         int(kDisplaySlotNames[j].size()))),
                         [] {});
    entry->setCheckable(true);
    entry->setChecked(true);
  }
  exportBitmaps_->addSeparator();
  add(exportBitmaps_, 36869, "Export Selected &Bitmap", [this] { ExportSelected(exportBitmaps_, false); });
  for (int i = 0; i < 8; ++i) {
    QAction* entry = add(exportTables_, 37120 + i,
                         QString("&%1 %2").arg(i).arg(QString::fromUtf8(kTableNames[i].data(), int(kTableNames[i].size()))),
                         [] {});
    entry->setCheckable(true);
    entry->setChecked(true);
  }
  exportTables_->addSeparator();
  add(exportTables_, 36868, "Export Selected &Data", [this] { ExportSelected(exportTables_, true); });
  file->addSeparator();
  // Esc itself is the window's: it closes the window unless a pass takes the keyboard.
  add(file, 36865, "E&xit\tEsc", [this] { close(); });
  QMenu* help = bar->addMenu("&Help");
  QAction* content = add(help, 36870, "&Content...", [this] { ShowHelp(); });
  content->setShortcut(QKeySequence(Qt::Key_F1));
  content->setShortcutContext(Qt::WindowShortcut);
  addAction(content);
  help->addSeparator();
  add(help, 36871, "&About Zelvaro...", [this] { ShowAbout(); });
}

void CTrackingDlg::ExportSelected(QMenu* menu, bool tables) {
  // Every checked entry before the separator and the command, its text without "&N ".
  std::vector<std::string> names;
  const QList<QAction*> entries = menu->actions();
  for (int i = 0; i < int(entries.size()) - 2; ++i)
    if (entries[i]->isChecked()) names.push_back(entries[i]->text().mid(3).toStdString());
  ++commandDepth_;
  if (tables) {
    ExportSelectedTables(ws_, names);
  } else {
    ExportSelectedBitmaps(ws_, names);
  }
  --commandDepth_;
  if (commandDepth_ == 0 && closeRequested_) close();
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
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == BoxButtons::OkCancel) set = QMessageBox::Ok | QMessageBox::Cancel;
  if (buttons == BoxButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == BoxButtons::YesNoCancel) set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(BoxIconOf(icon), QString::fromStdString(caption), shown, set, isVisible() ? this : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setObjectName("messagebox");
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
  connect(&chooser, &QFileDialog::filterSelected, &chooser,
          [&chooser, suffixFor](const QString& filter) { chooser.setDefaultSuffix(suffixFor(filter)); });
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return chooser.selectedFiles().front().toStdString();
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

void CTrackingDlg::ShowFileName(const std::string& path) { fileName_->setText(QString::fromStdString(path)); }

void CTrackingDlg::ShowVideoFrame(Workspace& ws) {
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
  ++commandDepth_;
  if (id == kPlayTimer) {
    PlayTimerTick(ws_);
  } else {
    AnalyzeTimerTick(ws_, id);
  }
  --commandDepth_;
  if (closeRequested_) close();
}

void CTrackingDlg::Configure(Workspace& ws) {
  if (!closeRequested_) RunConfigureSheet(ws, this);
}

void CTrackingDlg::Run3DViewer(Workspace& ws) {
  if (closeRequested_) return;
  const QImage last = RunDesktopViewer(ws, videoScreen_);
  if (!last.isNull()) videoScreen_->SetImage(last);
}

bool CTrackingDlg::PassTick(Workspace&) {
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

// --- events ---

void CTrackingDlg::closeEvent(QCloseEvent* event) {
  if (commandDepth_ > 0) {
    // A command is running (a pass, a box of it): it runs out first, then the window closes.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  if (help_) help_->close();
  TearDown();
  event->accept();
}

void CTrackingDlg::reject() { close(); }

void CTrackingDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  status_->Recreate(frameGeometry().width());
  PaintWindow();
}

void CTrackingDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CTrackingDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // The first file dropped; the run starts once the drop is over, so that the program the file
  // came from is not kept waiting.
  const QString path = urls.front().isLocalFile() ? urls.front().toLocalFile() : urls.front().toString();
  QTimer::singleShot(0, this, [this, path] { OpenAsDropped(path.toStdString()); });
}

void CTrackingDlg::OpenAsDropped(const std::string& path) {
  if (commandDepth_ > 0 || tornDown_) return;
  ++commandDepth_;
  DropFile(ws_, path);
  --commandDepth_;
  if (closeRequested_) close();
}

bool CTrackingDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint windowPoint = widget->mapTo(this, mouse->position().toPoint());
    if (event->type() == QEvent::MouseMove) {
      PointerMoved(windowPoint, mouse->globalPosition().toPoint());
      // Taken here, so that it does not travel on to the parents and count again.
      return true;
    }
    if (mouse->button() == Qt::RightButton) {
      RightButtonDown(windowPoint, mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int CTrackingDlg::MapPoint(QPoint windowPoint, ImagePoint* image) const {
  auto rectOf = [this](const QWidget* w) {
    const QPoint topLeft = w->mapTo(this, QPoint(0, 0));
    return ClientRect{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
  };
  return MapPointToImage(rectOf(videoScreen_), rectOf(picture_), windowPoint.x(), windowPoint.y(), ws_.m_nWidth,
                         ws_.m_nHeight, image);
}

void CTrackingDlg::PointerMoved(QPoint windowPoint, QPoint globalPoint) {
  ImagePoint image;
  const int area = MapPoint(windowPoint, &image);
  if (area == kAreaNone) return;
  // The colour the user sees there: the painted video or picture, else what the screen shows.
  PictureWidget* shown = area == kAreaVideo ? videoScreen_ : picture_;
  std::optional<ScreenColour> colour = shown->ColourAt(shown->mapFrom(this, windowPoint));
  if (!colour) {
    if (QScreen* screen = QGuiApplication::screenAt(globalPoint)) {
      const QPoint onScreen = globalPoint - screen->geometry().topLeft();
      const QImage pixel = screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage();
      if (pixel.width() == 1 && pixel.height() == 1) {
        const QRgb rgb = pixel.pixel(0, 0);
        colour = ScreenColour{qRed(rgb), qGreen(rgb), qBlue(rgb)};
      }
    }
  }
  ShowPointerReadout(ws_, area, image, colour);
}

void CTrackingDlg::RightButtonDown(QPoint windowPoint, QPoint globalPoint) {
  if (commandDepth_ > 0) return;
  ImagePoint image = ws_.m_ptClick;
  const int area = MapPoint(windowPoint, &image);
  const std::vector<MenuItem> items = RightButtonMenu(ws_, area, image);
  if (items.empty()) return;
  QMenu menu(this);
  menu.setObjectName("popup");
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* entry = menu.addAction(QString::fromStdString(item.text));
    entry->setObjectName(QString::number(item.id));
    entry->setData(item.id);
    entry->setEnabled(item.enabled);
  }
  QAction* chosen = menu.exec(globalPoint);
  if (!chosen) return;
  const int id = chosen->data().toInt();
  ++commandDepth_;
  MenuCommand(ws_, id);
  --commandDepth_;
  if (closeRequested_) close();
}
