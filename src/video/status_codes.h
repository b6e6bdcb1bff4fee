// 32-bit status codes in the platform's style (high bit = failure), and how FFmpeg's errors
// become such codes so that a failure box can quote one code and its text.
#pragma once

#include <string>

#include "workspace/workspace.h"

inline constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
inline constexpr HRESULT E_POINTER = int32_t(0x80004003u);
inline constexpr HRESULT E_ABORT = int32_t(0x80004004u);
inline constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFFu);
inline constexpr HRESULT E_FILE_NOT_FOUND = int32_t(0x80070002u);  // the system's "file not found"
inline constexpr HRESULT E_INVALID_DATA = int32_t(0x8007000Du);
inline constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);

inline constexpr bool FAILED(HRESULT code) { return code < 0; }
inline constexpr bool SUCCEEDED(HRESULT code) { return code >= 0; }

// The facility of FFmpeg's codes. They carry the customer bit, so they never collide with a
// system code: 0xA0FFnnnn, where nnnn is an errno value (below 0x1000) or 0x1000 plus the place
// of one of FFmpeg's own error tags.
inline constexpr int kFacilityFfmpeg = 0x0FF;

// S_OK for error >= 0 (no error); otherwise FFmpeg's code (an error FFmpeg does not define
// becomes the code of AVERROR_UNKNOWN).
HRESULT HResultFromAVError(int error);
// The FFmpeg error a code stands for; false for codes of other facilities.
bool AVErrorFromHResult(HRESULT code, int* error);

// The text the system has for a code, in English and ending with a line break; empty when it
// has none. FFmpeg's codes get FFmpeg's own texts.
std::string StatusCodeMessage(HRESULT code);
