/*
 * Packs FFmpeg errors into HRESULT values, unpacks them and finds the text for a code.
 * HResultFromAVError and AVErrorFromHResult share one table and one prefix, so an errno value or a
 * listed tag survives the round trip. StatusCodeMessage tries the FFmpeg decoding first and looks
 * in the system table only when that refuses the code.
 */
#include "video/status_codes.h"

#include <clocale>
#include <cstring>
#include <locale.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// FFmpeg's tagged errors, in a fixed order: a code's low bits are 0x1000 plus the place here.
// New entries go at the end so codes stay stable.
constexpr int kTaggedErrors[] = {
    AVERROR_BSF_NOT_FOUND,     AVERROR_BUG,
    AVERROR_BUFFER_TOO_SMALL,  AVERROR_DECODER_NOT_FOUND,
    AVERROR_DEMUXER_NOT_FOUND, AVERROR_ENCODER_NOT_FOUND,
    AVERROR_EOF,               AVERROR_EXIT,
    AVERROR_EXTERNAL,          AVERROR_FILTER_NOT_FOUND,
    AVERROR_INVALIDDATA,       AVERROR_MUXER_NOT_FOUND,
    AVERROR_OPTION_NOT_FOUND,  AVERROR_PATCHWELCOME,
    AVERROR_PROTOCOL_NOT_FOUND, AVERROR_STREAM_NOT_FOUND,
    AVERROR_BUG2,              AVERROR_UNKNOWN,
    AVERROR_EXPERIMENTAL,      AVERROR_INPUT_CHANGED,
    AVERROR_OUTPUT_CHANGED,    AVERROR_HTTP_BAD_REQUEST,
    AVERROR_HTTP_UNAUTHORIZED, AVERROR_HTTP_FORBIDDEN,
    AVERROR_HTTP_NOT_FOUND,    AVERROR_HTTP_OTHER_4XX,
    AVERROR_HTTP_SERVER_ERROR,
};
constexpr int kTaggedCount = int(sizeof kTaggedErrors / sizeof kTaggedErrors[0]);
// Equal to kErrnoLimit, so the tag range starts right where the errno range ends and the low bits
// alone tell them apart.
constexpr int kTaggedBase = 0x1000;
constexpr int kErrnoLimit = 0x1000;

constexpr uint32_t kFfmpegPrefix = 0xA0000000u | (uint32_t(kFacilityFfmpeg) << 16);

// Searches for the place instead of fixing a number, so it follows the table.
int UnknownSlot() {
  for (int i = 0; i < kTaggedCount; ++i)
    if (kTaggedErrors[i] == AVERROR_UNKNOWN) return i;
  return 0;
}

// strerror in English whatever the process's locale is.
std::string ErrnoText(int number) {
  // A locale object of its own leaves the process's locale untouched, which setlocale would change
  // for every thread.
  locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::string text = c ? strerror_l(number, c) : "";
  if (c) freelocale(c);
  return text;
}

struct SystemText {
  uint32_t code;
  const char* text;
};
// The few codes of the platform's own that this program reports.
constexpr SystemText kSystemTexts[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x80004001u, "Not implemented"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {0x80070002u, "The system cannot find the file specified."},
    {0x8007000Du, "The data is invalid."},
    {0x80070057u, "The parameter is incorrect."},
};

}  // namespace

HRESULT HResultFromAVError(int error) {
  if (error >= 0) return S_OK;
  uint32_t low;
  // Errno values are small once negated: -2 becomes 0xA0FF0002. FFmpeg's tags are far larger and
  // go by table place, so AVERROR_EOF at place 6 becomes 0xA0FF1006.
  if (-error < kErrnoLimit) {
    low = uint32_t(-error);
  } else {
    // Stays at the unknown slot unless the loop finds a match.
    int slot = UnknownSlot();
    for (int i = 0; i < kTaggedCount; ++i)
      if (kTaggedErrors[i] == error) slot = i;
    low = uint32_t(kTaggedBase + slot);
  }
  return HRESULT(kFfmpegPrefix | low);
}

bool AVErrorFromHResult(HRESULT code, int* error) {
  const uint32_t value = uint32_t(code);
  if ((value & 0xFFFF0000u) != kFfmpegPrefix) return false;
  const int low = int(value & 0xFFFFu);
  // Zero is refused, since no failure is ever packed with empty low bits; on false, *error is left
  // as it was.
  if (low > 0 && low < kErrnoLimit) {
    *error = AVERROR(low);
    return true;
  }
  if (low >= kTaggedBase && low < kTaggedBase + kTaggedCount) {
    *error = kTaggedErrors[low - kTaggedBase];
    return true;
  }
  return false;
}

std::string StatusCodeMessage(HRESULT code) {
  int error = 0;
  if (AVErrorFromHResult(code, &error)) {
    // Errno values take the C locale path to stay in English; tags go to av_strerror.
    if (error > -kErrnoLimit) {
      const std::string text = ErrnoText(-error);
      return text.empty() ? std::string() : text + "\r\n";
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative result means FFmpeg has no description, so its generic filler text is dropped.
    if (av_strerror(error, text, sizeof text) < 0) return {};
    return std::string(text) + "\r\n";
  }
  for (const SystemText& s : kSystemTexts)
    if (s.code == uint32_t(code)) return std::string(s.text) + "\r\n";
  return {};
}
