// The video source: opening, stepping, rewinding and capturing the frame on screen, and the two
// boxes that report failed platform calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workspace/workspace.h"

class MediaSource;

// "&Browse": the open dialog (or the dropped file), then OpenVideo.
void Browse(Workspace& ws);
// Browse, true when the clip chosen is open: also when the dialog was cancelled with a clip open
// (which stays, with its name); false when nothing is open or the chosen file did not open
// (the clip that was open then stays open).
bool BrowseForVideo(Workspace& ws);
// The open dialog of a video, on initial (the open clip, so that Enter takes it).
FileDialog VideoFileDialog(const std::string& initial);
// Opens m_szVideoFile: opens the new video, then tears down the old one, empties the tables and
// shows frame 1. A failure shows its boxes and leaves the video that was open as it was.
HRESULT OpenVideo(Workspace& ws);
// Which file a path names, and as it is now: its device, inode, size and modification time as
// one text; "" when it cannot be looked at. Two stamps differ when the file was replaced or
// written meanwhile.
std::string FileStampOf(const std::string& path);
// The end of a successful open for any media source: m_bVideoOpen, the frame rate and stride
// (those the user did not set), the frame size from the frame on screen, six fresh slots, the
// picture size, rewind to frame 1.
HRESULT AttachVideo(Workspace& ws, std::unique_ptr<MediaSource> media);
// Stops playback and gives up the open video.
HRESULT TeardownGraph(Workspace& ws);

// Moves n frames forward; on completion adds n to m_nFrameNumber and clears m_bStepFailed,
// otherwise (the end of the clip) sets m_bStepFailed. A step of n <= 0 moves nothing and
// completes, so the video never goes backwards. A frame here is a presented frame: with
// m_nFrameStride k, one step moves k frames of the clip, and frame f is the clip's frame
// 1 + (f - 1) x k.
HRESULT StepFrames(Workspace& ws, int n, int tries);
// "&Stop": rewinds to frame 1.
void Stop(Workspace& ws);
// "&Play" / "&Pause", and the playback timer's tick.
void PlayPause(Workspace& ws);
void PlayTimerTick(Workspace& ws);

// The frame on screen into target (which keeps its size: a frame of another size, or a
// bitmap that cannot be converted, leaves it unchanged and gives false).
bool CaptureFrame(Workspace& ws, ImageBuffer& target);
// Converts a packed bitmap (BITMAPINFOHEADER, then rows) into target and stores its width
// and absolute height in m_nWidth, m_nHeight. False, changing nothing, for a compressed or
// malformed bitmap or one whose size differs from target's.
bool ConvertDibToImage(Workspace& ws, const uint8_t* dib, size_t bytes, ImageBuffer& target);
// The same conversion for any target of the bitmap's size, leaving the workspace alone.
bool ConvertDib(const uint8_t* dib, size_t bytes, ImageBuffer& target);
// What the renderer puts on a video screen of width x height pixels: the frame on screen
// stretched over it (nearest neighbour), top-down, four bytes B, G, R, 0 per pixel; black
// without a video or a frame.
std::vector<uint8_t> RenderVideoScreen(MediaSource* media, int width, int height);
// The width and absolute height a packed bitmap's header gives; false when it has no header.
bool DibSize(const uint8_t* dib, size_t bytes, int* width, int* height);

// The failed-command box; returns code.
HRESULT ShowFailedCommand(Workspace& ws, HRESULT code, const std::string& command);
// An error box with the caption "Zelvaro", at most 1023 characters.
void ShowErrorMessage(Workspace& ws, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool IsWindowsMediaFile(const std::string& path);

// Whether the decoders of the common video formats are present; missing lists the absent ones.
bool CommonDecodersPresent(std::string* missing);
