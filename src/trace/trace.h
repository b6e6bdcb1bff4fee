// Trajectory reconstruction: from ball candidates to the ball's route, its spline, its ground
// track, its 3D coordinates and the result picture. The stages are plain functions over tables
// and values; the commands behind the buttons only read the workspace and write it back.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "workspace/workspace.h"

class MediaSource;

// --- constants of the pitch (single precision, bit for bit) ---
inline constexpr float FRAME_TIME = 1.0f / 29.97f;  // seconds per frame: 0.0333667025
inline constexpr float Z_START = 1.4752f;           // metres from the pitcher at the first sample
inline constexpr float Z_END = 18.44f;              // metres at the last sample
inline constexpr float DRAG_FACTOR = 0.005224161f;  // per metre
inline constexpr float DRAG_LENGTH = 191.4183f;     // metres; not exactly 1 / DRAG_FACTOR

// Seconds from one analysed frame to the next: stride frames of a clip filmed at
// framesPerSecond. A rate within 1 % of 29.97 (a 30 frames-per-second clip among them) takes
// FRAME_TIME per clip frame, so such a clip's tables stay exactly as they always were.
float SecondsPerFrame(float framesPerSecond, int stride);
float SecondsPerFrame(const Workspace& ws);  // of m_fFrameRate and m_nFrameStride

// --- relation ---

// Every ordered pair (a, b) that could be one ball flying from a to b: 1 to 10 frames later, at
// most 30 pixels per frame, within 90 degrees of the pitcher-to-catcher direction. Rows come
// ordered by ID_A, then ID_B, numbered from 0. motionScale multiplies the speed limit (a large
// frame, or a near camera, shows the same pitch in more pixels).
std::vector<RelationRecord> RelateCandidates(const std::vector<CandidateRecord>& candidates,
                                             const PositionRect& pitcher, const PositionRect& catcher,
                                             int width, int height, float motionScale = 1.0f);
void CmdRelate(Workspace& ws);  // "Relate"

// --- route ---

// Whether c can follow p on a route: c starts where p ends, and the motion changes by at most
// 5 pixels per frame per frame (times motionScale) and turns by at most acos(0.9f).
bool Continues(const RelationRecord& p, const RelationRecord& c, float motionScale = 1.0f);

// Told the number of successor evaluations so far, now and then during a search.
using RouteProgress = std::function<void(long long evaluations)>;

// The longest chain of relations going forward through the table (each next row later in the
// table and continuing the previous one); among equally long chains the one with the smallest
// first row index, then the smallest next indices. Empty when no relation continues another,
// so a route always has at least two rows.
std::vector<RelationRecord> FindRoute(const std::vector<RelationRecord>& relations,
                                      const RouteProgress& progress = {}, float motionScale = 1.0f);

// The route's candidates in flight order; outside the fine-tune pass with one node extrapolated
// two frames before the first and one two frames after the last. False, leaving nodes as they
// are, when the route names a row that "Candidate Information" does not have.
bool BuildNodes(const std::vector<RelationRecord>& route, const std::vector<CandidateRecord>& candidates,
                bool fineTune, std::vector<CandidateRecord>* nodes);
void CmdGetRoute(Workspace& ws);  // "Get Route"

// --- spline ---

// The clamped uniform knot vector of a cubic B-spline through n control points: n + 4 knots.
std::vector<int> KnotVector(int n);

struct CurvePoint {
  float x = 0;
  float y = 0;
};
// The curve at parameter t (Cox-de Boor on KnotVector(nodes.size())).
CurvePoint SplinePoint(const std::vector<CandidateRecord>& nodes, const std::vector<int>& knots, float t);

// The frame of a curve point at abscissa x, interpolated along the nodes' X (the first segment
// that holds x wins). An x no segment holds takes the frame of the end node nearer in x; an x
// that is not a number gives a frame that is not a number.
float FrameOfX(const std::vector<CandidateRecord>& nodes, float x);

// Told the share of the parameter range done (percent) and the iterations so far, every
// iteration.
using SplineProgress = std::function<void(float percent, long long runs)>;

// Samples the curve every 0.05 frame and appends the last node. *runs receives the number of
// iterations.
std::vector<PlanePoint> SampleSpline(const std::vector<CandidateRecord>& nodes,
                                     const SplineProgress& progress = {}, long long* runs = nullptr);

// A straight track from `from` to `to`, moving evenly in the samples' frame time. When the first
// and last samples share their frame the track stays at `from`.
std::vector<PlanePoint> GroundTrack(const std::vector<PlanePoint>& spline, CurvePoint from, CurvePoint to);

// Samples blue, ground track green, nodes red, into an image; points outside it are not drawn.
void DrawSpline(ImageBuffer& image, const std::vector<PlanePoint>& spline,
                const std::vector<PlanePoint>& ground, const std::vector<CandidateRecord>& nodes);
void CmdMakeSpline(Workspace& ws);  // "Make Spline"

// --- 3D coordinates ---

// Positions in half pitcher-mark heights, depth in metres from a drag law fitted between Z_START
// at the first sample and Z_END at the last, and milliseconds since the first sample. False,
// leaving *points as it is, with fewer than two samples, when the last sample is not later than
// the first, when the pitcher mark has no height, or when any value would not be a finite
// number (or a millisecond count beyond 32 bits).
// frameTime is the seconds from one frame to the next (SecondsPerFrame).
bool ConvertTo3D(const std::vector<PlanePoint>& spline, const PositionRect& pitcher, int height, float frameTime,
                 std::vector<SpacePoint>* points);
// The same law put through Z_START at the timed release and Z_END at the timed plate, each
// sample at its frame's time (FrameTimeSeconds): the release and the plate fall between
// samples, outside the first and the last. False, leaving *points, as above.
bool ConvertTo3DTimed(const Workspace& ws, const FlightTiming& timing, std::vector<SpacePoint>* points);
// "Get 3D": ConvertTo3DTimed with CurrentFlightTiming when m_bTimedFlight3D is set.
bool CmdGet3D(Workspace& ws);

// --- result picture ---

// "Result Picture": a frame after the first node's, with the window of every node pasted from
// its own frame. False, changing nothing, when "Node Information" is empty.
bool CmdResultPicture(Workspace& ws);

// --- speed along the flight ---

// The drag law's time offset tau for a flight from t0 to t1 seconds.
float DragTimeOffset(float t0, float t1);
// DRAG_LENGTH / (t + tau) at a frame of the flight the spline samples, in metres per second,
// with frameTime seconds from one frame to the next; not a number when the spline has no
// flight time.
float DragSpeedAtFrame(const std::vector<PlanePoint>& spline, float frame, float frameTime);

// --- how far a reconstruction can be trusted ---

// The drag model's speeds at the first and the last sample, in metres per second, and their
// range: the flight time between them is known to about a frame, so low is the speed for a
// flight one frame longer and high for one a frame shorter (not a number when a frame
// shorter leaves no flight).
struct FlightSpeeds {
  bool valid = false;
  float release = 0, releaseLow = 0, releaseHigh = 0;
  float plate = 0, plateLow = 0, plateHigh = 0;
  // The timed flight the speeds come from (NaN from FlightSpeedsOf): seconds from the clip's
  // first frame, and the shortest and the longest flight the clip allows.
  double releaseSeconds = NAN, plateSeconds = NAN, flightSeconds = NAN, shortestFlight = NAN, longestFlight = NAN;
};
FlightSpeeds FlightSpeedsOf(const std::vector<PlanePoint>& spline, float frameTime);

inline constexpr double kMphPerMetrePerSecond = 3600.0 / 1609.344;

// --- the flight's two ends ---

// What a clip frame shows where the track says the ball would be: the ball, something that
// moved there and could hide it, or neither.
enum class Sight { Ball, Covered, Empty };

// The thresholds of one look at a place: a ball pixel is white (the analysis's colour test)
// and differs from the reference frame, where the ball is elsewhere, by more than
// difference in some byte.
struct SightTest {
  int intensity = 150, colorDiff = 35, difference = 50;
  int halfWidth = 10, halfHeight = 7;  // the window searched around the place
  int ballPixels = 0;                  // the ball's pixels at the end node, in its own frame
};
SightTest SightTestOf(const Workspace& ws, int ballPixels);
// Ball and changed pixels within the window around (x, y) of frame against reference (the
// same size).
int BallPixelsAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t);
Sight SightAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t);

// SightAt, and where it finds no ball, SightAt again with twice the colour difference
// allowed (*looser then tells it saw the ball so). A small ball before a dark or coloured thing
// takes some of its colour in a codec's halved colour planes; the strict test loses it there.
Sight SightAllowingMixedColour(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y,
                               const SightTest& t, bool* looser);
// The white pixels that changed since the reference within the window around (x, y), and
// their centre (in the frame's pixels).
struct BallBlob {
  int pixels = 0;
  CurvePoint at;
};
BallBlob BallBlobAt(const ImageBuffer& frame, const ImageBuffer& reference, float x, float y, const SightTest& t);
// The first look (1 on) where what the sights call the ball is no ball in flight: its blob
// strays from where the track (track[i], one place per look) would have carried the previous
// sight's blob. At the release that is the hand, which still holds the ball; at the plate a ball
// left behind the track, even one the glove half hides, is caught (*caught). 0 when the
// flight goes on through every look.
size_t FlightStopsAt(const std::vector<Sight>& sights, const std::vector<BallBlob>& blobs,
                     const std::vector<CurvePoint>& track, int ballPixels, bool atRelease, bool* caught);

// One end of the flight from what the clip frames next to it show. sights[i] is what clip
// frame nodeClipFrame + i * direction shows (direction -1 at the release, +1 at the plate),
// sights[0] the end node's own frame. The moment lies between the outermost frame holding the
// ball and the first frame beyond it that shows neither the ball nor anything covering its
// place; frames between them whose place is covered count as the ball hidden in flight for
// the estimate, not for the bounds. When no such frame comes (the sights end at the clip's
// edge, or the ball's place stays covered), the moment is put up to two presented frames
// beyond the last frame looked at, and the end is cut off.
FlightEnd BoundFlightEnd(const Workspace& ws, const std::vector<Sight>& sights, int nodeClipFrame, int direction);
// The nodes without an end node that moved at well under the pace of the steps next to it
// (the ball still in the hand, or at rest in the glove): it is no node of the flight.
std::vector<CandidateRecord> NodesInFlight(const std::vector<CandidateRecord>& nodes);
// The ends from the nodes alone: each moment within one presented frame outside its node.
FlightTiming TimingFromNodes(const Workspace& ws);
// Looks at the clip frames near both ends of the nodes in clip, a source that shows the
// clip's first frame; each end the clip cannot tell is timed from its node alone.
FlightTiming LookAtFlightEnds(const Workspace& ws, MediaSource& clip);
// LookAtFlightEnds on the open video, into m_flightTiming; writes no table. With keepPlace
// the video is put back on the frame it showed; without, it is left anywhere, for a caller
// that rewinds it next (Result Picture does).
void TimeFlightOnTheVideo(Workspace& ws, bool keepPlace);
// "Time Flight": TimeFlightOnTheVideo, keeping the video's place.
void CmdTimeFlight(Workspace& ws);
// m_flightTiming when it was made for the current nodes, else TimingFromNodes.
FlightTiming CurrentFlightTiming(const Workspace& ws);
// The drag model's speeds for the timed flight, the range from its uncertainty.
FlightSpeeds SpeedsOfTiming(const FlightTiming& timing);
// The speeds the summary, the tables of pitches, the plot and the window show: those of
// CurrentFlightTiming; not valid while "3D Coordinate" is empty.
FlightSpeeds ReleaseAndPlateSpeeds(const Workspace& ws);

// What makes a reconstruction doubtful, one plain sentence each: too few nodes, frames without
// the ball between nodes, a ball moving back towards the pitcher, a release speed no pitcher
// throws, a flight that begins in the clip's first or ends in its last frame. clipFrames is the
// number of frames the analysis saw (the first is frame 1).
struct FlightFacts {
  const std::vector<CandidateRecord>* nodes = nullptr;
  const std::vector<PlanePoint>* spline = nullptr;
  PositionRect pitcher{}, catcher{};
  int clipFrames = 0;
  float releaseMetresPerSecond = NAN;
  const FlightTiming* timing = nullptr;  // the ends cut off by the clip are named
};
// What makes a flight doubtful, by kind: a caller tells the warnings apart by their code, never
// by their words.
enum class FlightWarningCode {
  FewNodes, Gap, Gaps, TurnBack, TurnsBack, ImplausibleSpeed,
  StartsInFirstFrame, EndsInLastFrame,  // the clip's ends cut the flight: no setting lifts these
  ReleaseCutOff, PlateCutOff, ReleaseCovered, PlateCovered,
  // an end the route's own nodes cannot time well: no ball at the end node, a ball of a few
  // pixels there, or a route that stops while the ball still flies
  ReleaseUnseen, PlateUnseen, ReleaseFaint, PlateFaint, ReleaseStillFlying, PlateStillFlying,
};
struct FlightWarning {
  FlightWarningCode code;
  std::string sentence;
};
std::vector<FlightWarning> FlightWarningsOf(const FlightFacts& facts);
// Their sentences alone.
std::vector<std::string> FlightWarnings(const FlightFacts& facts);

inline constexpr int kFewestTrustedNodes = 6;
inline constexpr int kLongestTrustedGap = 2;  // frames without the ball between two nodes
inline constexpr double kSlowestPitchMph = 40, kFastestPitchMph = 110;
