// The sample pitch: the camera stands behind the pitcher, who fills the lower left; the catcher,
// the umpire and the batter are small in the distance. The ball leaves the pitcher's hand in
// frame 20 and reaches the catcher's glove in frame 34 of the clip at 29.97 frames per second;
// at another rate the same moments fall on other frames (the scene runs on the 29.97 clip's
// frames as its clock, in fractions between them). Every colour inside the search region
// is either coloured or dark, so the only bright, colourless things there are the ball (and
// the spare ball on the grass when asked for).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "video/sample.h"
#include "video/sample_painter.h"

namespace {

constexpr int kReleaseFrame = 20;
constexpr int kFlightFrames = 15;  // frames 20 .. 34

constexpr Rgb kWall{26, 58, 44};
constexpr Rgb kTrack{118, 86, 58};
constexpr Rgb kGrassLight{62, 132, 54};
constexpr Rgb kGrassDark{50, 116, 44};
constexpr Rgb kDirt{142, 102, 68};
constexpr Rgb kMound{150, 108, 72};
constexpr Rgb kPlate{128, 124, 112};
constexpr Rgb kNavy{30, 38, 92};
constexpr Rgb kPants{74, 76, 88};
constexpr Rgb kShoe{20, 20, 24};
constexpr Rgb kSkin{176, 122, 94};  // tanned: mixed with the jersey it stays dark
constexpr Rgb kGlove{112, 68, 36};
constexpr Rgb kGold{200, 160, 60};
constexpr Rgb kCatcher{34, 38, 66};
constexpr Rgb kHelmet{26, 26, 34};
constexpr Rgb kUmpire{24, 24, 30};
constexpr Rgb kUmpirePants{70, 72, 82};
constexpr Rgb kJersey{165, 32, 40};
constexpr Rgb kBatterPants{100, 100, 108};
constexpr Rgb kBat{140, 98, 56};
constexpr Rgb kBall{246, 246, 242};

// A well-mixed 32-bit hash, for texture and noise that are the same in every run.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du ^ d * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

struct Point {
  double x, y;
};

Point Lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The throwing hand's path: set, arm back, arm up, release, follow-through (scene units).
Point ThrowingHand(double frame) {
  struct Key {
    int frame;
    Point hand;
  };
  static const Key keys[] = {{1, {96, 100}},  {8, {96, 100}},  {14, {114, 128}}, {18, {108, 162}},
                             {20, {97, 177}}, {23, {70, 122}}, {27, {58, 92}}};
  if (frame <= keys[0].frame) return keys[0].hand;
  for (size_t i = 1; i < std::size(keys); ++i)
    if (frame <= keys[i].frame)
      return Lerp(keys[i - 1].hand, keys[i].hand,
                  double(frame - keys[i - 1].frame) / double(keys[i].frame - keys[i - 1].frame));
  return std::end(keys)[-1].hand;
}

void DrawBackground(Painter& p) {
  p.Fill(kGrassDark);
  // Mowing stripes that narrow with the distance.
  double y = 0, height = 34;
  for (int i = 0; y < 180; ++i, y += height, height = std::max(4.0, height * 0.84))
    if (i % 2 == 0) p.Band(y, std::min(180.0, y + height), kGrassLight);
  p.Band(180, 188, kTrack);
  p.Band(188, 240, kWall);
  p.Ellipse(208, 86, 40, 12, kDirt);
  p.Rect(205, 80, 211, 82.5, kPlate);
  p.Ellipse(80, 14, 92, 26, kMound);
}

// The crowd above the wall: dim blocks of many colours.
void DrawCrowd(ImageBuffer& picture, const Painter& p) {
  const int bottom = std::max(0, int(p.Y(204)));
  const int block = std::max(1, int(3 * p.unitX() * p.zoom()));
  for (int y = bottom; y < picture.m_nHeight; ++y)
    for (int x = 0; x < picture.m_nWidth; ++x) {
      const uint32_t h = Hash(uint32_t(x / block), uint32_t(y / block), 7, 0);
      uint8_t* px = picture.Pixel(x, y);
      px[0] = uint8_t(30 + (h & 63));
      px[1] = uint8_t(24 + ((h >> 6) & 47));
      px[2] = uint8_t(30 + ((h >> 12) & 63));
    }
}

void DrawDistantPlayers(Painter& p) {
  // Umpire, behind the catcher.
  p.Capsule(202, 90, 203, 101, 2.2, kUmpirePants);
  p.Capsule(211, 90, 210, 101, 2.2, kUmpirePants);
  p.Ellipse(206, 109, 7, 9, kUmpire);
  p.Ellipse(206, 120, 3.5, 3.5, kHelmet);
  // Batter, on the far side of the plate, bat up.
  p.Capsule(224, 84, 226, 100, 2, kBatterPants);
  p.Capsule(232, 84, 231, 100, 2, kBatterPants);
  p.Ellipse(228, 110, 5, 9, kJersey);
  p.Ellipse(227, 122, 3.5, 3.5, kNavy);
  p.Capsule(224, 117, 236, 134, 1.2, kBat);
  // Catcher, crouched behind the plate, glove up.
  p.Ellipse(209, 88, 7, 5, kCatcher);
  p.Ellipse(209, 95, 6, 6, kCatcher);
  p.Ellipse(209, 103, 3.5, 3.5, kHelmet);
  p.Capsule(213, 95, 217, 97, 1.6, kCatcher);
  p.Ellipse(218, 97, 3.2, 3.2, kGlove);
}

void DrawPitcher(Painter& p, double frame, const Point* handAt = nullptr, double handRadius = 4) {
  const Point hand = handAt ? *handAt : ThrowingHand(frame);
  const Point shoulder{98, 122};
  const Point elbow{(shoulder.x + hand.x) / 2 + 6, (shoulder.y + hand.y) / 2 - 2};
  // Legs and shoes.
  p.Capsule(70, 28, 74, 72, 7, kPants);
  p.Capsule(90, 28, 86, 72, 7, kPants);
  p.Ellipse(69, 24, 8, 4, kShoe);
  p.Ellipse(91, 24, 8, 4, kShoe);
  // Glove arm, then the body over it.
  p.Capsule(62, 122, 50, 104, 5.5, kNavy);
  p.Capsule(50, 104, 58, 96, 4, kSkin);
  p.Ellipse(60, 96, 7, 7, kGlove);
  p.Ellipse(80, 98, 20, 30, kNavy);
  p.Rect(61, 74, 99, 78, kPants);
  // The number on the back.
  p.Rect(70, 100, 77, 116, kGold);
  p.Rect(83, 100, 90, 116, kGold);
  p.Rect(72, 103, 75, 113, kNavy);
  p.Rect(83, 103, 87, 108, kNavy);
  // Neck and cap.
  p.Rect(75, 122, 85, 131, kSkin);
  p.Ellipse(80, 139, 9, 9, kNavy);
  p.Ellipse(80, 146, 8.5, 4, kNavy);
  // Throwing arm.
  p.Capsule(shoulder.x, shoulder.y, elbow.x, elbow.y, 5.5, kNavy);
  p.Capsule(elbow.x, elbow.y, hand.x, hand.y, 4, kSkin);
  p.Ellipse(hand.x, hand.y, handRadius, handRadius, kSkin);
}

void AddNoise(ImageBuffer& picture, int frame) {
  for (int y = 0; y < picture.m_nHeight; ++y)
    for (int x = 0; x < picture.m_nWidth; ++x) {
      uint8_t* px = picture.Pixel(x, y);
      for (int c = 0; c < 3; ++c) {
        // The sum of four uniform values: close to a normal distribution, sigma about 4.
        const uint32_t h = Hash(uint32_t(x), uint32_t(y), uint32_t(frame), uint32_t(c));
        const int sum = int(h & 0xFF) + int((h >> 8) & 0xFF) + int((h >> 16) & 0xFF) + int(h >> 24) - 510;
        const int value = px[c] + sum * 7 / 255;
        px[c] = uint8_t(std::clamp(value, 0, 255));
      }
    }
}

}  // namespace

namespace {

// Scene frames (29.97ths of a second) per clip frame.
double SceneFramesPerClipFrame(const SampleOptions& options) {
  return (30000.0 * double(options.fpsDenominator)) / (1001.0 * double(options.fpsNumerator));
}

// The clip frame, with its fraction, at which the ball leaves the hand.
double ReleaseClipFrame(const SampleOptions& options) {
  const double asDrawn = 1.0 + double(kReleaseFrame - 1) / SceneFramesPerClipFrame(options);
  if (options.releasePhase < 0) return asDrawn;
  return std::floor(asDrawn + 1e-9) + std::min(options.releasePhase, 1.0);
}

// Scene frames from the hand to the glove: 14, or for another seed 12.5 to 16 (a pitch of
// about 95 to 75 miles per hour).
double FlightSceneFrames(const SampleOptions& options) {
  if (options.seed == 0) return kFlightFrames - 1;
  return 12.5 + 3.5 * double(Hash(options.seed, 11, 23, 5) % 10007) / 10006.0;
}

// The frames in which the hand still covers the ball: the scene's first 29.97th of a second
// after the release.
bool HandCovers(const SampleOptions& options, double sinceRelease) {
  return options.handCoversBall && sinceRelease >= 0 && sinceRelease < 1;
}

}  // namespace

double SampleSceneFrame(const SampleOptions& options, int frame) {
  const double scale = SceneFramesPerClipFrame(options);
  // 1 exactly at 29.97 frames per second, so that clip is drawn as it always was.
  if (options.releasePhase < 0) return 1.0 + double(frame - 1) * scale;
  return kReleaseFrame + (double(frame) - ReleaseClipFrame(options)) * scale;
}

double SampleReleaseSeconds() { return double(kReleaseFrame - 1) * 1001.0 / 30000.0; }
double SampleFlightSeconds() { return double(kFlightFrames - 1) * 1001.0 / 30000.0; }

double SampleReleaseSeconds(const SampleOptions& options) {
  if (options.releasePhase < 0) return SampleReleaseSeconds();
  return (ReleaseClipFrame(options) - 1) * double(options.fpsDenominator) / double(options.fpsNumerator);
}
double SampleFlightSeconds(const SampleOptions& options) { return FlightSceneFrames(options) * 1001.0 / 30000.0; }

namespace {

// A point of the scene in pixels, as the painter of RenderSampleFrame places it.
BallSighting Placed(const SampleOptions& o, int frame, double x, double y, double radius) {
  const double ux = o.width / 320.0, uy = o.height / 240.0, z = o.sceneZoom;
  return {frame, x * ux * z + o.width * (0.5 * (1.0 - z) + o.sceneShiftX),
          y * uy * z + o.height * (0.5 * (1.0 - z) + o.sceneShiftY), radius * std::min(ux, uy) * z};
}

// The scene's point at a pixel position: the inverse of Placed.
Point ScenePoint(const SampleOptions& o, double x, double y) {
  const double ux = o.width / 320.0, uy = o.height / 240.0, z = o.sceneZoom;
  return {(x - o.width * (0.5 * (1.0 - z) + o.sceneShiftX)) / (ux * z),
          (y - o.height * (0.5 * (1.0 - z) + o.sceneShiftY)) / (uy * z)};
}

// The flight in the scene, before the camera moves it.
std::vector<BallSighting> SceneBallPath(const SampleOptions& options) {
  // The drawn path runs over 14 scene frames; a faster or slower pitch runs it in less or more.
  const double pace = options.seed == 0 ? 1.0 : (kFlightFrames - 1) / FlightSceneFrames(options);
  std::vector<BallSighting> path;
  for (int frame = 1; frame <= options.frames; ++frame) {
    const double since = SampleSceneFrame(options, frame) - kReleaseFrame;
    const double k = options.seed == 0 ? since : since * pace;
    if (k < -1e-9 || k > kFlightFrames - 1 + 1e-9) continue;
    if (HandCovers(options, since)) continue;
    // A gently falling, slowly turning flight of 11 to 12 pixels per frame at 29.97 frames
    // per second that shrinks a little as the ball goes away from the camera. In frame 20 the
    // ball touches the search region's left edge, so its first candidate is the one of frame 21.
    const double x = 93 + 11.2 * k - 0.16 * k * k;
    const double y = 185 - 4.0 * k - 0.17 * k * k;
    const double radius = 5.6 - 0.04 * k;
    path.push_back(Placed(options, frame, x, y, radius));
  }
  return path;
}

// The foul lines from the plate and a sign on the wall with white letters.
void DrawEdges(Painter& p) {
  constexpr Rgb kChalk{238, 238, 232};
  constexpr Rgb kBoard{28, 44, 110};
  p.Capsule(212, 83, 320, 36, 1.1, kChalk);
  p.Capsule(203, 83, 0, 44, 1.1, kChalk);
  p.Rect(96, 192, 184, 214, kBoard);
  // Block letters, three units thick.
  for (int i = 0; i < 7; ++i) {
    const double x = 100 + 12 * i;
    p.Rect(x, 196, x + 3, 210, kChalk);
    if (i % 2 == 0) p.Rect(x, 207, x + 9, 210, kChalk);
    if (i % 3 == 0) p.Rect(x, 196, x + 9, 199, kChalk);
  }
}

// The picture moved by the camera's offset; what comes into view repeats the edge.
void MoveByCamera(ImageBuffer& picture, SampleCameraOffset offset) {
  if (offset.x == 0 && offset.y == 0) return;
  const ImageBuffer scene = picture;
  const int W = picture.m_nWidth, H = picture.m_nHeight;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t* from = scene.Pixel(std::clamp(x - offset.x, 0, W - 1), std::clamp(y - offset.y, 0, H - 1));
      std::copy(from, from + 3, picture.Pixel(x, y));
    }
}

}  // namespace

SampleCameraOffset SampleCameraOffsetOf(const SampleOptions& options, int frame) {
  SampleCameraOffset offset;
  if (options.shakePixels > 0) {
    const uint32_t range = uint32_t(options.shakePixels) + 1;
    offset.x = int(Hash(options.shakeSeed, uint32_t(frame), 11, 0) % range);
    offset.y = int(Hash(options.shakeSeed, uint32_t(frame), 12, 0) % range);
  }
  if (options.panPixelsPerFrame != 0) {
    // The flight's middle frame stays where the still camera shows it.
    const std::vector<BallSighting> flight = SceneBallPath(options);
    const int middle = flight.empty() ? 1 : flight[flight.size() / 2].frame;
    offset.x += int(std::lround(options.panPixelsPerFrame * (frame - middle)));
  }
  return offset;
}

std::vector<BallSighting> SampleBallPath(const SampleOptions& options) {
  std::vector<BallSighting> path = SceneBallPath(options);
  for (BallSighting& b : path) {
    const SampleCameraOffset offset = SampleCameraOffsetOf(options, b.frame);
    b.x += offset.x;
    b.y += offset.y;
  }
  return path;
}

BallSighting SampleStaticBall(const SampleOptions& options) {
  return Placed(options, 0, 150, 108, 5.2);
}

void RenderSampleFrame(const SampleOptions& options, int frame, ImageBuffer& picture) {
  Painter p(picture, options.sceneZoom, options.sceneShiftX, options.sceneShiftY);
  DrawBackground(p);
  DrawCrowd(picture, p);
  DrawDistantPlayers(p);
  if (options.staticObject) {
    const BallSighting spare = SampleStaticBall(options);
    p.Disc(spare.x, spare.y, spare.radius, kBall);
  }
  if (options.edges) DrawEdges(p);
  const double scene = SampleSceneFrame(options, frame);
  if (HandCovers(options, scene - kReleaseFrame)) {
    // The fingers still around the ball: the hand drawn where the ball is, a little larger.
    SampleOptions uncovered = options;
    uncovered.handCoversBall = false;
    for (const BallSighting& ball : SceneBallPath(uncovered))
      if (ball.frame == frame) {
        const Point at = ScenePoint(options, ball.x, ball.y);
        DrawPitcher(p, scene, &at, 2 + ball.radius / (p.unitX() * p.zoom()));
      }
  } else {
    DrawPitcher(p, scene);
  }
  for (const BallSighting& ball : SceneBallPath(options))
    if (ball.frame == frame) p.Disc(ball.x, ball.y, ball.radius, kBall);
  MoveByCamera(picture, SampleCameraOffsetOf(options, frame));
  if (options.noise) AddNoise(picture, frame);
}
