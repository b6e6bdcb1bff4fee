// libFuzzer target: reading a container and decoding its video, with the bytes behind the
// same open as a file's (the demuxer reads them through an I/O context of our own). The open
// is refused for a frame size the analysis does not take, as a file's is; otherwise the first
// frames are stepped through and captured, and after a rewind frame 1 comes back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/ffmpeg_media.h"
#include "workspace/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FfmpegMediaSource::Failure failure;
  auto media = FfmpegMediaSource::OpenBytes(std::vector<uint8_t>(data, data + size), &failure, 1);
  if (!media) return 0;
  const int w = media->DeclaredWidth(), h = media->DeclaredHeight();
  if ((w > 0 || h > 0) && !FrameSizeSupported(w, h)) return 0;
  if (!media->ShowFirstFrame(&failure)) return 0;
  if (!FrameSizeSupported(media->Width(), media->Height())) return 0;
  // Small pictures only: a fuzzer's run is many short ones.
  if ((long long)media->Width() * media->Height() > 256 * 256) return 0;
  ImageBuffer picture(media->Width(), media->Height());
  media->CurrentPicture(picture);
  const size_t bitmapBytes = media->CurrentImage().size();
  for (int i = 0; i < 4 && media->Step(1 + i % 3); ++i) media->CurrentImage();
  (void)media->FrameTimes();
  if (!media->Rewind() || !media->Step(1)) return 0;
  // Frame 1 again, of the same size. (Its pixels may differ where the decoder met damage it
  // does not flag: those come from whatever picture its buffer held before.)
  if (media->CurrentImage().size() != bitmapBytes) __builtin_trap();
  media->CurrentPicture(picture);
  return 0;
}
