// The analysis workspace: every value, image, table, flag and handle of one analysis. One
// object per program run; the commands of every subsystem read and write its members directly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workspace/camera.h"
#include "workspace/flight_timing.h"
#include "workspace/frontend.h"
#include "workspace/image.h"
#include "workspace/tables.h"

class MediaSource;
class RenderFactory;
class RenderDevice;
class RenderVertexBuffer;
class RenderMesh;
class RenderTexture;
class RenderFont;

// Fractions of the frame; vertical members measured from the bottom row.
struct PositionRect {
  float fTop = 0;
  float fBottom = 0;
  float fLeft = 0;
  float fRight = 0;
};

// The three position records' defaults, as the parameter registry gives them.
PositionRect DefaultPitcherMark();
PositionRect DefaultCatcherMark();
PositionRect DefaultSearchRegion();

// The camera's motion from the previous frame into this one: the picture moved by (dx, dy)
// pixels (x to the right, y up), so that this frame's pixel (x, y) shows what the previous
// frame's (x - dx, y - dy) showed. A confidence of 0 says no motion could be measured.
struct CameraShift {
  float dx = 0;
  float dy = 0;
  float confidence = 0;
};

// A frame reduced for the camera-motion estimate: grey images (r + 2g + b), the finest first,
// whose pixels are factor x factor of the frame's, and a fingerprint of the frame's bytes.
struct MotionLevel {
  int w = 0;
  int h = 0;
  std::vector<int16_t> v;
};
struct MotionFrame {
  int width = 0;
  int height = 0;
  int factor = 0;
  uint64_t fingerprint = 0;
  std::vector<MotionLevel> levels;
};

struct ImagePoint {
  int x = 0;
  int y = 0;
};

// The status code type of platform calls; 0 is success, negative (high bit set) failure.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = int32_t(0x80004005u);

// A steady millisecond clock that wraps like the system's multimedia clock.
uint32_t timeGetTime();

// The rate the analysis was made for, and the stride that brings a clip's rate near it.
inline constexpr float kDefaultFrameRate = 29.97f;
int StrideForRate(double framesPerSecond);
// The rates a user may set: from a time-lapse of one frame a second to a high-speed camera's.
inline constexpr float kMinFrameRate = 1.0f;
inline constexpr float kMaxFrameRate = 100000.0f;
inline constexpr int kMaxFrameStride = 10000;

struct Workspace {
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // The members `set` can change take their defaults from the parameter registry
  // (parameters.cpp), when the workspace is made and again at InitializeWorkspace.

  // --- values bound to controls of the window ---
  int m_nColorDiffThreshold;
  int m_nCompareThreshold;
  int m_nDifferenceThreshold;
  int m_nIntensityThreshold;
  int m_nFrameNumber = 0;  // 0 until a video is opened, then 1
  int m_nSEWidth;
  int m_nSEHeight;
  int m_nScale;  // percent
  bool m_bAnalyzeContinuously;
  bool m_bFineTune;
  std::string m_strFilterSource;
  std::string m_strPrimary;
  std::string m_strSecondary;
  std::string m_strInfo = "<press display in tracing menu>";
  std::string m_strTraceSource;

  // --- configuration parameters (the configuration sheet writes them) ---
  int m_nSearchWindowSize;            // N: search window height in rows
  float m_fWidthHeightRatio;          // search window width / height
  float m_fBallWindowRatio;           // ball size relative to the search window
  int m_nMarkerThickness = 2;         // band width of window markers; not configurable
  PositionRect m_fPitcherMark;
  PositionRect m_fCatcherMark;
  PositionRect m_fSearchRegion;

  // --- the clip's time base (set at every open; a value the user sets holds for later opens) ---
  float m_fFrameRate;                      // frames per second of the clip
  int m_nFrameStride;                      // the video presents every k-th frame of the clip
  // "declared" (the container's rate), "default" (it declares none), "overridden" (set),
  // "time stamps (...)" (the declared rate is not its stamps') or "guessed" (a stream without a clock).
  std::string m_strFrameRateOrigin = "default";
  bool m_bFrameStrideSet = false;  // the user set m_nFrameStride: a rate no longer derives it
  // Why the clip's timing is doubtful (its declared rate not usable), for the summary; "" when not.
  std::string m_strFrameRateWarning;
  // The clip's own frame times (KeepFrameTimes, FrameTimeSeconds in frame_times.h).
  std::vector<double> m_vFrameTimes;
  bool m_bVariableFrameRate = false;
  // Compare and Select record the centroid of the window's detected pixels instead of the
  // window's centre.
  bool m_bRefinePositions;
  bool m_bFindMovingBright;  // the white test's marks, and bright pixels that brightened since the frame before
  // Get 3D puts the release and the plate at the moments "Time Flight" estimated instead of
  // at the first and the last sample.
  bool m_bTimedFlight3D;
  // What "Time Flight" found for the current nodes.
  FlightTiming m_flightTiming;
  // The relation's speed limit and the route's limit on the change of motion, both in pixels,
  // are multiplied by this: a large frame or a near camera shows the same pitch in more pixels.
  float m_fMotionScale;
  // Where each setting's value came from when it is not the default's: "set" (by the user:
  // `set`, `--set`, the configuration sheet) or "fitted" (Fit to Clip). A fit never changes a
  // value set by the user.
  std::map<std::string, std::string> m_settingOrigins;
  // The clip the "fitted" settings were fitted to: another clip opened drops them.
  std::string m_strFittedClip;
  // The path of the clip that is open (m_szVideoFile is the one chosen, which may not open).
  std::string m_strOpenClip;
  // The previous frame is brought onto the current one, taking the camera's motion out, before
  // two frames are compared; the camera's motion into every frame so compared is kept by its
  // frame number (cleared when a video is opened), and the result picture pastes by it.
  bool m_bStabilize;
  std::map<int, CameraShift> m_cameraMotion;
  ImageBuffer m_stabilizedPrevious;  // the previous frame so brought, for the comparison
  // The last current frame reduced for the estimate: next time it is the previous one.
  MotionFrame m_motionFrame;
  int m_nResultBackground = 0;  // the frame the result picture's background shows

  // --- frame size and the six image slots (absent until a video is opened) ---
  int m_nWidth = 0;
  int m_nHeight = 0;
  // Reach these two through FindSlot: "Previous Frame" may still be owed the backup below.
  std::unique_ptr<ImageBuffer> m_pCurrentFrame;
  std::unique_ptr<ImageBuffer> m_pPreviousFrame;
  // "Backup Image" ran and "Previous Frame" does not hold the copy yet. The next capture into
  // "Current Frame" replaces every byte of it, so it hands the old bytes to "Previous Frame" by
  // exchanging the buffers; anything else that asks for either slot first gets the copy made.
  bool m_bBackupPending = false;
  std::unique_ptr<ImageBuffer> m_pTemporary;
  std::unique_ptr<ImageBuffer> m_pCandidateMap;
  std::unique_ptr<ImageBuffer> m_pSpline;
  std::unique_ptr<ImageBuffer> m_pResultPicture;
  int m_nPictureWidth = 0;  // the picture control's size, set by ResizePicture
  int m_nPictureHeight = 0;

  // --- the eight tracking tables ---
  TrackingTables tables;

  // --- run and mode flags ---
  bool m_bVideoOpen = false;
  bool m_bPlaying = false;
  bool m_bStepFailed = false;
  bool m_bPreviousValid = false;
  bool m_bAmendMode = false;
  bool m_bManualMode = false;
  bool m_bResultDrawn = false;
  bool m_bShowingResult = false;
  bool m_bViewerShown = false;
  bool m_bFileDropped = false;
  // What a step the user makes shows while amending or in the manual run (the frame captured
  // with its node windows): the run that enters the mode sets it, as the video only steps.
  void (*m_pfnShowHandStep)(Workspace&) = nullptr;

  // --- video source and timers ---
  std::unique_ptr<MediaSource> m_pMedia;  // the open video; only the video source touches it
  HRESULT m_hr = S_OK;
  int m_nPlayTimer = 0;      // 101 while playback runs, else 0
  int m_nAnalyzeTimer = 0;   // 104 while continuous analysis runs
  int m_nFineTuneTimer = 0;  // 105 while continuous fine tuning runs

  // --- captions that carry the runs' state ---
  std::string m_strAutomaticCaption = "&Automatic";  // button 4: "&Automatic" / "&Finished"
  std::string m_strManualCaption = "&Manual";        // button 6: "&Manual" / "&Finish"
  std::string m_strPlayCaption = "&Play";            // button 1004: "&Play" / "&Pause"

  // --- text buffers and paths ---
  std::string m_szStartDir;
  std::string m_szVideoFile;
  // What m_szVideoFile must be for an open to take it (FileStampOf): an analysis opens its clip
  // for every run, and a clip replaced meanwhile would mix two clips. "": any file.
  std::string m_strVideoStamp;
  std::string m_szBitmapFile;
  std::string m_szTextFile;
  std::string m_strStatus;

  // --- shared with the route search, the viewer and the amendment ---
  uint32_t m_dwStartTime = 0;
  uint32_t m_dwCurrentTime = 0;
  ImagePoint m_ptClick;

  // The cores the decoder may take threads on at the next open (0: all of them; large frames
  // take fewer); a batch gives each of its jobs its share of the cores.
  int m_nDecoderThreads = 0;
  // The automatic run's fine-tune pass stops a few frames past the trajectory, leaving the
  // tables and the slots as stepping on to the end of the clip would (the command line's runs;
  // the window steps to the end).
  bool m_bFineTuneEndsPastTrajectory = false;
  // With the above, the automatic run keeps the analysis pass's frames around its candidates
  // (within a bound), and the passes after it read them there instead of decoding them again.
  bool m_bLaterPassesFromKeptFrames = false;
  // The route's nodes came from following the ball's motion, not from the white test's route.
  bool m_bFollowedByMotion = false;
  // Why the last open failed, in one line: the innermost failure box's detail (empty while an
  // open succeeds). The command line says this instead of the boxes.
  std::string m_strOpenFailure;

  // --- the 3D viewer: the rendering objects exist only while it runs (D3D_Initialization to
  // D3D_Cleanup); the rest is reset at every start ---
  std::unique_ptr<RenderFactory> g_pD3D;
  std::unique_ptr<RenderDevice> g_pD3DDevice;
  std::unique_ptr<RenderVertexBuffer> g_pD3DVB;  // one vertex per row of vtr3DCoordinate
  std::unique_ptr<RenderMesh> g_pMesh;           // the ball
  uint32_t g_dwNumMaterial = 0;
  std::vector<std::unique_ptr<RenderTexture>> g_pMeshTexture;  // null where a material has none
  std::unique_ptr<RenderFont> g_pD3DFont;                       // null: no overlay texts
  int m_nTrailLength = 50;      // balls drawn
  int m_nReplayStep = 0;        // the fixed-step replay's row
  bool m_bPause = false;        // no frames are drawn while set
  bool m_bRealTime = true;      // replay along mSec, or one row per frame
  uint8_t m_byTextFlags = 0xFF; // 0x80 key help, 0x40 camera readout, 0x20 view name
  std::string m_strViewName = "LH Hitter View";
  std::string m_strKeyHelp;     // the key-help box's help text, prepared at each start
  CameraSetting m_camSmoothed;  // drawn with
  CameraSetting m_camTarget;    // changed by the keys
  // The window's view for a coach (off: the views and texts exactly as specified): every
  // predefined view framing the whole flight, a faint ground with the plate, the mound and
  // distance marks under it, and the key overlay shown at the first start only.
  bool m_bViewerGuides = false;
  int m_nViewerStarts = 0;                            // viewer runs that started, this session
  std::unique_ptr<RenderVertexBuffer> g_pGroundVB;    // the ground's line segments, two vertices each
  uint32_t g_nGroundSegments = 0;

  // The front end this workspace talks to; never null (its own silent one until one is
  // attached: no front end is shared between workspaces).
  SilentFrontend silentUi;
  Frontend* ui = &silentUi;
  // The millisecond clock; tests may replace it.
  uint32_t (*clock)() = timeGetTime;

  // Shorthands for the command convention.
  void UpdateData(bool save) { ui->UpdateData(*this, save); }
  void Status(int part, const std::string& text) { ui->SetStatus(part, text); }
  // m_strStatus = text, shown in status part 0.
  void StatusText(const std::string& text);
  BoxAnswer Message(const std::string& text, BoxIcon icon = BoxIcon::None,
                    BoxButtons buttons = BoxButtons::Ok);
};

// The window's initialisation, in order (the steps that need the window itself belong to the
// desktop front end): clear the flags, zero the frame size, remember the working directory,
// set the defaults, UpdateData(FALSE), "Ready" in status part 0.
void InitializeWorkspace(Workspace& ws);

// Formats like printf into a std::string (the status and box texts with numbers).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
