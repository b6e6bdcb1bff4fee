// Moving through the open video and capturing the frame on screen.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "video/ffmpeg_media.h"
#include "workspace/media.h"
#include "video/video.h"
#include "workspace/commands.h"
#include "workspace/frame_times.h"
#include "workspace/clip_clock.h"

namespace {

// The clip's time base: its own rate unless the user gave one, and the stride that rate asks
// for unless the user gave that.
void TakeFrameRate(Workspace& ws, const MediaSource& media) {
  // Cleared on each attach, so a warning about one clip never carries over to the next; with an
  // overridden rate it stays empty.
  ws.m_strFrameRateWarning.clear();
  KeepFrameTimes(ws, {});
  // The origin string doubles as the switch: "overridden" keeps m_fFrameRate as it stands, and any
  // other value is replaced below.
  if (ws.m_strFrameRateOrigin != "overridden") {
    const double declared = media.FrameRate();
    ws.m_fFrameRate = declared > 0 ? float(declared) : kDefaultFrameRate;
    ws.m_strFrameRateOrigin = declared > 0 ? "declared" : "default";
    // A declared rate no camera films at (0, or a million) is said, not taken.
    const double claimed = media.DeclaredFrameRate();
    const std::string source = media.FrameRateSource();
    if (declared > 0 && source == "stamps") {
      ws.m_strFrameRateOrigin = Format("time stamps (the declared %.10g fps is not their rate)", claimed);
      ws.m_strFrameRateWarning =
          Format("The clip declares %.10g frames per second, but its frames' time stamps come at %.4g frames per "
                 "second: its times are those of its stamps.",
                 claimed, declared);
    } else if (declared > 0 && source == "guessed") {
      ws.m_strFrameRateOrigin = "guessed";
      ws.m_strFrameRateWarning =
          Format("The clip's stream has no clock of its own: its %.4g frames per second is a guess, so its times "
                 "and speeds are doubtful; give its rate with m_fFrameRate.",
                 declared);
    }
    if (declared <= 0 && claimed >= 0) {
      ws.m_strFrameRateOrigin = Format("default (the declared %.10g fps is not usable)", claimed);
      ws.m_strFrameRateWarning =
          Format("The clip declares %.10g frames per second, which is no rate from 1 to 1000: its times are "
                 "those of %g frames per second, so its speeds are doubtful; give its rate with "
                 "m_fFrameRate.",
                 claimed, double(kDefaultFrameRate));
    }
  }
  // Has to come after the rate is settled, since the stride is derived from m_fFrameRate.
  if (!ws.m_bFrameStrideSet) ws.m_nFrameStride = StrideForRate(ws.m_fFrameRate);
}

void ShowIfByHand(Workspace& ws) {
  if ((ws.m_bManualMode || ws.m_bAmendMode) && ws.m_pfnShowHandStep) ws.m_pfnShowHandStep(ws);
}

// Moves the video by clipFrames frames of the clip, which count as n frames of the analysis.
HRESULT MoveFrames(Workspace& ws, int n, long long clipFrames, int tries) {
  // With no video open nothing changes, and the caller gets the previous m_hr back.
  if (!ws.m_bVideoOpen || !ws.m_pMedia) return ws.m_hr;
  ws.m_hr = S_OK;
  ws.m_pMedia->SetReadAhead(ClipClock(ws).Stride());
  // Steps complete synchronously, so the completion is there at the first of the tries. A
  // step beyond any clip's length fails like any step past the end.
  const int frames = int(std::min<long long>(clipFrames, INT_MAX));
  // n <= 0 counts as completed without moving the media. A step past the end leaves m_hr at S_OK,
  // so callers have to look at m_bStepFailed to notice it.
  const bool completed = tries > 0 && (n <= 0 || ws.m_pMedia->Step(frames));
  if (!completed) {
    ws.m_bStepFailed = true;
  } else {
    ws.m_bStepFailed = false;
    if (n > 0) ws.ui->ShowVideoFrame(ws);
    // Reads the controls before the number changes; otherwise the write-back below would overwrite
    // what the user has typed meanwhile.
    ws.UpdateData(true);
    // Counts analysis frames, not clip frames: with a stride of 2, a step of n = 1 moves the media
    // by 2 and this number by 1.
    ws.m_nFrameNumber += n > 0 ? n : 0;
    ws.UpdateData(false);
  }
  ws.StatusText(Format("Playing Frame %d", ws.m_nFrameNumber));
  if (!ws.m_bPlaying) ShowIfByHand(ws);
  return ws.m_hr;
}

}  // namespace

// Takes ownership of media, which must already hold its first picture. The size is checked before
// the workspace takes anything from the clip, so on failure only m_hr changes and the media is
// destroyed.
HRESULT AttachVideo(Workspace& ws, std::unique_ptr<MediaSource> media) {
  const std::vector<uint8_t> first = media->CurrentImage();
  int width = 0, height = 0;
  if (!DibSize(first.data(), first.size(), &width, &height) || width <= 0 || height <= 0) {
    ws.m_hr = E_FAIL;
    return ws.m_hr;
  }
  // Reads the rate through media, so it has to run before the pointer is moved away on the next
  // line.
  TakeFrameRate(ws, *media);
  ws.m_pMedia = std::move(media);
  ws.m_bVideoOpen = true;
  ws.m_strOpenClip = ws.m_szVideoFile;
  ws.m_bResultDrawn = false;
  ws.m_cameraMotion.clear();
  ws.m_nWidth = width;
  ws.m_nHeight = height;
  AllocateSlots(ws);
  ResizePicture(ws, ws.m_nScale);
  // Needs m_pMedia and m_bVideoOpen set above: without them Stop returns before it rewinds and
  // shows frame 1.
  Stop(ws);
  ws.UpdateData(true);
  ws.m_nFrameNumber = 1;
  ws.UpdateData(false);
  return S_OK;
}

// The product is formed in 64 bits, so a large n times the stride does not overflow before
// MoveFrames caps it at INT_MAX.
HRESULT StepFrames(Workspace& ws, int n, int tries) {
  return MoveFrames(ws, n, (long long)n * ClipClock(ws).Stride(), tries);
}

void Stop(Workspace& ws) {
  ws.ui->StopTimer(kPlayTimer);
  ws.m_nPlayTimer = 0;
  if (!ws.m_bVideoOpen || !ws.m_pMedia) return;
  ws.UpdateData(true);
  ws.m_hr = ws.m_pMedia->Rewind() ? S_OK : E_FAIL;
  MoveFrames(ws, 1, 1, 20);  // frame 1 is the clip's first, whatever the stride
  // MoveFrames added 1 to whatever number was there, so stopping at frame 57 would leave 58
  // without this.
  ws.m_nFrameNumber = 1;
  ws.UpdateData(false);
  ws.m_strPlayCaption = "&Play";
  ws.ui->SetButtonCaption(kButtonPlay, ws.m_strPlayCaption);
}

void PlayPause(Workspace& ws) {
  // Nothing to play: the caption keeps saying "&Play".
  if (ws.m_strPlayCaption == "&Play" && !ws.m_bVideoOpen) return;
  // The caption is the state that decides between starting and pausing, so its text must match
  // these comparisons exactly.
  if (ws.m_strPlayCaption == "&Play") {
    ws.m_bPlaying = true;
    ws.ui->StopTimer(kAnalyzeTimer);
    ws.ui->StopTimer(kFineTuneTimer);
    ws.m_nAnalyzeTimer = ws.m_nFineTuneTimer = 0;
    // Read, change, write: reading after the flag is cleared would bring back the control's old
    // setting.
    ws.UpdateData(true);
    ws.m_bAnalyzeContinuously = false;
    ws.UpdateData(false);
    ws.ui->StartTimer(kPlayTimer, 33);
    ws.m_nPlayTimer = kPlayTimer;
    ws.m_strPlayCaption = "&Pause";
  } else {
    ws.ui->StopTimer(kPlayTimer);
    ws.m_nPlayTimer = 0;
    ws.m_bPlaying = false;
    ws.m_strPlayCaption = "&Play";
    ShowIfByHand(ws);
  }
  ws.ui->SetButtonCaption(kButtonPlay, ws.m_strPlayCaption);
}

void PlayTimerTick(Workspace& ws) {
  StepFrames(ws, 1, 20);
  if (ws.m_bStepFailed) {
    ws.ui->StopTimer(kPlayTimer);
    ws.m_nPlayTimer = 0;
  }
}

// Prefers the picture the media delivers directly and falls back to its DIB. The fallback needs
// target to have the frame's size already; either way a success updates the workspace's frame
// size.
bool CaptureFrame(Workspace& ws, ImageBuffer& target) {
  if (!ws.m_pMedia) return false;
  if (ws.m_pMedia->CurrentPicture(target)) {
    ws.m_nWidth = target.m_nWidth;
    ws.m_nHeight = target.m_nHeight;
    return true;
  }
  const std::vector<uint8_t> dib = ws.m_pMedia->CurrentImage();
  return ConvertDibToImage(ws, dib.data(), dib.size(), target);
}

namespace {
// Assembles little-endian bytes one at a time, so p needs no alignment; the unsigned casts keep
// the shift by 24 out of the sign bit.
int32_t Read32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return int32_t(v);
}
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

// Height is returned without its sign, which only tells the row order. Width may come back zero or
// negative, so callers check it.
bool DibSize(const uint8_t* dib, size_t bytes, int* width, int* height) {
  if (!dib || bytes < 40) return false;
  const int32_t h = Read32(dib + 8);
  // INT32_MIN has no positive counterpart, so std::abs would overflow.
  if (h == INT32_MIN) return false;
  *width = Read32(dib + 4);
  *height = std::abs(h);
  return true;
}

bool ConvertDibToImage(Workspace& ws, const uint8_t* dib, size_t bytes, ImageBuffer& target) {
  if (!ConvertDib(dib, bytes, target)) return false;
  ws.m_nWidth = target.m_nWidth;
  ws.m_nHeight = target.m_nHeight;
  return true;
}

bool ConvertDib(const uint8_t* dib, size_t bytes, ImageBuffer& target) {
  if (!dib || bytes < 40) return false;
  const uint32_t headerSize = uint32_t(Read32(dib));
  const int32_t biWidth = Read32(dib + 4);
  const int32_t biHeight = Read32(dib + 8);
  const int bitCount = Read16(dib + 14);
  if (Read32(dib + 16) != 0) return false;  // compressed
  if (biWidth <= 0 || biHeight == 0 || biHeight == INT32_MIN || headerSize < 40) return false;
  const int w = biWidth, h = std::abs(biHeight);
  // The slots all share one size; a frame of another size is not taken.
  if (w != target.m_nWidth || h != target.m_nHeight) return false;
  const int p = bitCount / 8;
  // Rows are padded to a multiple of 4 bytes: 321 pixels of 3 bytes make 963, stored as 964.
  const size_t stride = (size_t(w) * size_t(p) + 3) / 4 * 4;
  // Dividing the remaining bytes avoids an overflow that stride * h could cause. The header test
  // comes first so the subtraction cannot wrap, and max prevents a division by zero.
  if (headerSize > bytes || (bytes - headerSize) / std::max<size_t>(stride, 1) < size_t(h)) return false;
  const uint8_t* rows = dib + headerSize;
  // A positive biHeight means the bottom row is stored first. With biHeight -240, target row 0
  // comes from stored row 239.
  for (int r = 0; r < h; ++r) {
    // Target row r is the r-th row walked from the bottom of the picture upwards.
    const uint8_t* in = rows + stride * size_t(biHeight > 0 ? r : h - 1 - r);
    uint8_t* out = target.Pixel(0, r);
    // Five bits per channel, with the top bit ignored: 0x7C00 becomes red 248, green 0, blue 0.
    // Full intensity is therefore 248, not 255.
    if (p == 2) {
      for (int x = 0; x < w; ++x, in += 2, out += 3) {
        const unsigned v = Read16(in);
        out[0] = uint8_t((v >> 7) & 0xF8);
        out[1] = uint8_t((v >> 2) & 0xF8);
        out[2] = uint8_t((v << 3) & 0xFF);
      }
    } else if (p == 3 || p == 4) {
      // DIB pixels are stored blue first and the target is red first; the fourth byte of a 32-bit
      // pixel is skipped.
      for (int x = 0; x < w; ++x, in += p, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
  return true;
}

std::vector<uint8_t> RenderVideoScreen(MediaSource* media, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (media) {
    const std::vector<uint8_t> dib = media->CurrentImage();
    int w = 0, h = 0;
    // The size is checked before the buffer is allocated, so a header's claim cannot demand an
    // arbitrarily large one.
    if (DibSize(dib.data(), dib.size(), &w, &h) && FrameSizeSupported(w, h)) {
      ImageBuffer frame(w, h);
      if (ConvertDib(dib.data(), dib.size(), frame)) return StretchPicture(frame, width, height);
    }
  }
  return std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0);  // black
}
