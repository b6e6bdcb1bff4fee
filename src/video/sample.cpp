/*
 * Turns text into the sample clip's frame size and rate, and fits the frame count to a rate. The
 * parsers write their results only on success. ParseSampleRate leaves the limits of 1 to 1000 to
 * SetSampleRate, so 0.5 parses as 1/2 and is refused there.
 */
#include "video/sample.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>

bool SetSampleRate(SampleOptions& options, int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return false;
  // At 25/1 the frame count below is 60 x 25 x 1001 / 30000 = 50.05, rounded to 50.
  const double fps = double(numerator) / double(denominator);
  if (!(fps >= 1 && fps <= 1000)) return false;
  options.fpsNumerator = numerator;
  options.fpsDenominator = denominator;
  // 60 frames at 29.97 frames per second: the same two seconds at every rate.
  options.frames = int(std::lround(60.0 * fps * 1001.0 / 30000.0));
  return true;
}

bool ParseSampleSize(const std::string& text, int* width, int* height) {
  int w = 0, h = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  auto r = std::from_chars(p, end, w);
  // Text that ends after the width, such as 1280, is caught before *r.ptr is read.
  if (r.ec != std::errc() || r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X')) return false;
  auto r2 = std::from_chars(r.ptr + 1, end, h);
  if (r2.ec != std::errc() || r2.ptr != end) return false;
  if (w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 || h % 2) return false;
  *width = w;
  *height = h;
  return true;
}

bool ParseSampleRate(const std::string& text, int* numerator, int* denominator) {
  // At most three decimals: thousandths of a frame per second.
  long long whole = 0, thousandths = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  auto r = std::from_chars(p, end, whole);
  if (r.ec != std::errc() || whole < 0 || whole > 100000) return false;
  p = r.ptr;
  if (p != end) {
    if (*p != '.' || ++p == end || end - p > 3) return false;
    int digits = 0;
    for (; p != end; ++p, ++digits) {
      if (*p < '0' || *p > '9') return false;
      thousandths = thousandths * 10 + (*p - '0');
    }
    // The 5 of 12.5 becomes 500 thousandths, giving 12500/1000 and in the end 25/2.
    for (; digits < 3; ++digits) thousandths *= 10;
  }
  // 29.97 gives 29970, which equals 30000000 / 1001 in whole numbers, so it becomes 30000/1001;
  // 23.98 is 4 away from 23976 and stays 1199/50.
  long long num = whole * 1000 + thousandths, den = 1000;
  // 23.976, 29.97, 59.94, 119.88, 239.76: the NTSC rates, N x 1000 / 1001.
  for (long long n : {24, 30, 48, 60, 120, 240})
    if (std::llabs(num - n * 1000000 / 1001) <= 1) num = n * 1000, den = 1001;
  const long long g = std::gcd(num, den);
  if (g == 0) return false;
  *numerator = int(num / g);
  *denominator = int(den / g);
  return true;
}

ClipFormat SampleClipFormat() {
  ClipFormat format;
  format.codec = "mjpeg";
  format.pixelFormat = "yuvj420p";
  format.container = "avi";
  format.quantizer = 2;
  return format;
}
