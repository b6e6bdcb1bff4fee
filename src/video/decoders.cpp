// The start-up check that the media layer can show videos at all: the decoders of the common
// formats the open dialog offers are present in the FFmpeg libraries found at run time.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include "video/video.h"

bool CommonDecodersPresent(std::string* missing) {
  const AVCodecID codecs[] = {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4, AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG2VIDEO,
                              AV_CODEC_ID_MJPEG};
  bool present = true;
  for (AVCodecID id : codecs) {
    if (avcodec_find_decoder(id)) continue;
    present = false;
    if (missing) *missing += std::string(missing->empty() ? "" : ", ") + avcodec_get_name(id);
  }
  return present;
}
