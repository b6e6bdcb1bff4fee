// The window's own costs on a real display: showing a slot in the picture, "Analyze
// Continuously" and Play over a clip. Run on a display, with the clip in ZELVARO_WINDOW_CLIP:
//   scripts/bench_window.sh
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <memory>

#include "desktop/tracking_dlg.h"
#include "detect/detect.h"
#include "video/status_codes.h"
#include "video/video.h"
#include "workspace/commands.h"

namespace {

const char* Clip() { return std::getenv("ZELVARO_WINDOW_CLIP"); }

// The window with the clip open, as Browse leaves it.
std::unique_ptr<CTrackingDlg> WindowWithClip(benchmark::State& state) {
  auto window = std::make_unique<CTrackingDlg>();
  window->show();
  QElapsedTimer shown;
  shown.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) && shown.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  Workspace& ws = window->workspace();
  // The clip's ball is 18 pixels across: a 24-row window holds it (as the analysis benchmark).
  ws.m_nSearchWindowSize = 24;
  ws.m_szVideoFile = Clip() ? Clip() : "";
  if (ws.m_szVideoFile.empty() || FAILED(OpenVideo(ws))) state.SkipWithError("set ZELVARO_WINDOW_CLIP to a clip");
  QCoreApplication::processEvents();
  return window;
}

// RenderSlot into the picture and the widget's paint of it, at 80 %.
void BM_DisplayCurrentFrame(benchmark::State& state) {
  auto window = WindowWithClip(state);
  Workspace& ws = window->workspace();
  CmdGetImage(ws);
  QWidget* picture = window->Control(1140);
  for (auto _ : state) {
    RenderSlot(ws, FindSlot(ws, "Current Frame"), 80);
    picture->repaint();
  }
  state.counters["width"] = picture->width();
  state.counters["height"] = picture->height();
}
BENCHMARK(BM_DisplayCurrentFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

// Ticks a check box or a button and waits, in the window's own event loop, until done().
template <class Done>
void Run(benchmark::State& state, CTrackingDlg& window, int id, Done done) {
  QElapsedTimer clock;
  clock.start();
  static_cast<QAbstractButton*>(window.Control(id))->click();
  while (!done() && clock.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  state.SetIterationTime(seconds);
  state.counters["frames"] = window.workspace().m_nFrameNumber;
  state.counters["frames_per_second"] = window.workspace().m_nFrameNumber / seconds;
}

// The whole clip with "Analyze Continuously": a step and a display on every tick of the
// 10 ms timer.
void BM_AnalyzeContinuously(benchmark::State& state) {
  for (auto _ : state) {
    auto window = WindowWithClip(state);
    auto* box = static_cast<QAbstractButton*>(window->Control(1033));
    Run(state, *window, 1033, [box] { return !box->isChecked(); });
  }
}
BENCHMARK(BM_AnalyzeContinuously)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Play over 150 frames: one step and the video screen on every 33 ms tick.
void BM_Play(benchmark::State& state) {
  for (auto _ : state) {
    auto window = WindowWithClip(state);
    Workspace& ws = window->workspace();
    Run(state, *window, 1004, [&ws] { return ws.m_nFrameNumber >= 150 || ws.m_bStepFailed; });
  }
}
BENCHMARK(BM_Play)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
