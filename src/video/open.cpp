// Choosing and opening a video file, with the nested failure boxes of every step that fails.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "video/ffmpeg_media.h"
#include "video/status_codes.h"
#include "video/video.h"
#include "workspace/commands.h"
#include "workspace/parameters.h"

namespace {

HRESULT ShowFfmpegFailure(Workspace& ws, const FfmpegMediaSource::Failure& failure) {
  return ShowFailedCommand(ws, HResultFromAVError(failure.error), failure.command);
}

// One paragraph: the command line says the first only, and the limit belongs in it.
HRESULT RefuseFrameSize(Workspace& ws, int width, int height) {
  ShowErrorMessage(ws,
                   "The frames of this video are %d x %d pixels. "
                   "Zelvaro analyses frames of %d to %d pixels on each side and at most %lld pixels "
                   "in all (3840 x 2160).",
                   width, height, kMinFrameSide, kMaxFrameSide, kMaxFramePixels);
  return E_FAIL;
}

// What a path is when it is neither a file nor a folder: a pipe or a device gives its bytes
// once, and opening a pipe waits for a writer, while a video is read from the start again for
// every pass. Null for anything else (a missing file is the demuxer's to report).
const char* SpecialFileKind(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "a pipe (FIFO)";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

// Refuses what is not a file, then opens the container and the decoder of the video stream.
// Windows Media files (ASF, WMV) open like any other container: FFmpeg reads them.
HRESULT VideoControl_OpenFileDecoder(Workspace& ws, const std::string& wFile,
                                     std::unique_ptr<FfmpegMediaSource>* pMedia) {
  if (const char* kind = SpecialFileKind(wFile)) {
    ShowErrorMessage(ws, "%s is %s, not a video file.\r\n\r\nZelvaro reads a video from its start again for every pass.",
                     wFile.c_str(), kind);
    return E_FAIL;
  }
  FfmpegMediaSource::Failure failure;
  std::unique_ptr<FfmpegMediaSource> media = FfmpegMediaSource::Open(wFile, &failure, ws.m_nDecoderThreads);
  if (!media) return ShowFfmpegFailure(ws, failure);
  // A size the header declares is refused before a single picture is decoded.
  const int width = media->DeclaredWidth(), height = media->DeclaredHeight();
  if ((width > 0 || height > 0) && !FrameSizeSupported(width, height)) return RefuseFrameSize(ws, width, height);
  *pMedia = std::move(media);
  return S_OK;
}

// Opens the file and puts its first frame on screen.
HRESULT VideoControl_ConfigureFileFFmpeg(Workspace& ws, const std::string& wFile,
                                         std::unique_ptr<FfmpegMediaSource>* pMedia) {
  std::unique_ptr<FfmpegMediaSource> media;
  HRESULT hr = VideoControl_OpenFileDecoder(ws, wFile, &media);
  if (FAILED(hr)) return ShowFailedCommand(ws, hr, "hr = VideoControl_OpenFileDecoder(wFile, &pMedia)");
  FfmpegMediaSource::Failure failure;
  if (!media->ShowFirstFrame(&failure)) {
    hr = ShowFfmpegFailure(ws, failure);
    return ShowFailedCommand(ws, hr, "pMedia->ShowFirstFrame()");
  }
  if (!FrameSizeSupported(media->Width(), media->Height())) {
    hr = RefuseFrameSize(ws, media->Width(), media->Height());
    return ShowFailedCommand(ws, hr, "pMedia->ShowFirstFrame()");
  }
  *pMedia = std::move(media);
  return S_OK;
}

}  // namespace

bool IsWindowsMediaFile(const std::string& path) {
  // The whole path, not only its end: a folder named like a Windows Media file counts too.
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c < 0x80 ? char(std::tolower(c)) : char(c); });
  for (const char* extension : {".asf", ".wma", ".wmv"})
    if (lower.find(extension) != std::string::npos) return true;
  return false;
}

std::string FileStampOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

HRESULT OpenVideo(Workspace& ws) {
  ws.m_strOpenFailure.clear();
  const std::string wFile = ws.m_szVideoFile;
  if (!ws.m_strVideoStamp.empty() && FileStampOf(wFile) != ws.m_strVideoStamp) {
    ShowErrorMessage(ws, "%s is no longer the file it was when its analysis began: it was replaced or changed meanwhile.",
                     wFile.c_str());
    return ShowFailedCommand(ws, E_FAIL, "VideoControl_ConfigureFileFFmpeg(wFile)");
  }
  // The new clip is opened before the open one is let go: a file that does not open leaves the
  // clip that was open as it was.
  std::unique_ptr<FfmpegMediaSource> media;
  HRESULT hr = VideoControl_ConfigureFileFFmpeg(ws, wFile, &media);
  if (FAILED(hr)) return ShowFailedCommand(ws, hr, "VideoControl_ConfigureFileFFmpeg(wFile)");
  TeardownGraph(ws);
  EmptyTables(ws.tables);
  ws.m_bVideoOpen = false;
  ws.ui->RepaintWindow();
  // Settings fitted to another clip are not this one's.
  if (!ws.m_strFittedClip.empty() && ws.m_strFittedClip != wFile) {
    ForgetFittedSettings(ws);
    ws.UpdateData(false);  // the controls show the defaults again, and are read back as such
  }
  hr = AttachVideo(ws, std::move(media));
  if (FAILED(hr)) return ShowFailedCommand(ws, hr, "AttachVideo(pMedia)");
  return hr;
}

FileDialog VideoFileDialog(const std::string& initial) {
  return {"Zelvaro - Open Video File...",
          {{"Video Files (*.mp4; *.mov; *.m4v; *.mkv; *.avi; *.mpg; *.mpeg; *.wmv; *.asf)",
            "*.mp4; *.mov; *.m4v; *.mkv; *.avi; *.mpg; *.mpeg; *.wmv; *.asf"},
           {"AVI Videos (*.avi)", "*.avi"},
           {"MPEG Videos (*.mpg; *.mpeg)", "*.mpg; *.mpeg"},
           {"Other Videos (*.asf; *.qt; *.mov; *.m1v; *.wmv)", "*.asf; *.qt; *.mov; *.m1v; *.wmv"},
           {"All Files (*.*)", "*.*"}},
          false,
          true,
          initial};
}

void Browse(Workspace& ws) { BrowseForVideo(ws); }

bool BrowseForVideo(Workspace& ws) {
  const std::string openClip = ws.m_bVideoOpen ? ws.m_strOpenClip : "";
  if (ws.m_bFileDropped) {
    ws.m_bFileDropped = false;
  } else {
    std::optional<std::string> chosen = ws.ui->ChooseFile(VideoFileDialog(openClip));
    RestoreStartDirectory(ws);
    if (!chosen) {
      // Cancelled: the clip that is open stays, with its name.
      if (!ws.m_bVideoOpen) ws.m_szVideoFile.clear();
      ws.UpdateData(false);
      return ws.m_bVideoOpen;
    }
    ws.m_szVideoFile = *chosen;
  }
  ws.ui->ShowFileName(ws.m_szVideoFile);
  ws.m_hr = OpenVideo(ws);
  const bool opened = ws.m_hr >= 0 && ws.m_bVideoOpen;
  if (!opened && ws.m_bVideoOpen) {
    // The clip that was open still is: the label and the name stay its own.
    ws.m_szVideoFile = openClip;
    ws.ui->ShowFileName(openClip);
  } else if (!ws.m_bVideoOpen) {
    // The label names the open video; a file that did not open is none.
    ws.ui->ShowFileName("");
  }
  ws.UpdateData(false);
  return opened;
}
