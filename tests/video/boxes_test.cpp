// The failure boxes' texts, the status codes behind them, and Windows Media files opening.
#include <gtest/gtest.h>

#include <filesystem>

extern "C" {
#include <libavutil/error.h>
}

#include "clips.h"
#include "video/status_codes.h"
#include "video/video.h"
#include "video_helpers.h"

namespace {

struct FailedCommandCase {
  HRESULT code;
  const char* text;  // the whole box
};

TEST(ShowFailedCommand, FormatsTheCodeItsTextAndTheCommand) {
  const FailedCommandCase cases[] = {
      {E_FAIL, "Failed Command!\r\n\r\nHResult:\t\t0x80004005\r\nDetail:\t\tUnspecified error\r\nCommand:\tpMedia->Step(1)"},
      {HResultFromAVError(AVERROR_INVALIDDATA),
       "Failed Command!\r\n\r\nHResult:\t\t0xA0FF100A\r\nDetail:\t\tInvalid data found when processing input\r\n"
       "Command:\tpMedia->Step(1)"},
      {HResultFromAVError(AVERROR(ENOENT)),
       "Failed Command!\r\n\r\nHResult:\t\t0xA0FF0002\r\nDetail:\t\tNo such file or directory\r\nCommand:\tpMedia->Step(1)"},
      // Facility 8: only the low 16 bits are shown and looked up.
      {HRESULT(0x80080005u), "Failed Command!\r\n\r\nHResult:\t\t0x0005\r\nDetail:\t\tUnknown error.\r\nCommand:\tpMedia->Step(1)"},
      {HRESULT(0x80041234u),
       "Failed Command!\r\n\r\nHResult:\t\t0x80041234\r\nDetail:\t\tUnknown error.\r\nCommand:\tpMedia->Step(1)"},
      {S_OK, "Failed Command!\r\n\r\nHResult:\t\t0x0000\r\nDetail:\t\tThe operation completed successfully.\r\n"
             "Command:\tpMedia->Step(1)"},
  };
  for (const FailedCommandCase& c : cases) {
    TestWorkspace t;
    // The caller gets back the code it passed, also when a shortened one is shown.
    EXPECT_EQ(ShowFailedCommand(t.ws, c.code, "pMedia->Step(1)"), c.code);
    ASSERT_EQ(t.ui.boxes.size(), 1u);
    EXPECT_EQ(t.ui.boxes[0].text, c.text);
    EXPECT_EQ(t.ui.boxes[0].buttons, BoxButtons::Ok);
  }
}

TEST(StatusCodes, EveryFfmpegErrorHasAFailureCodeThatLeadsBackToIt) {
  const int errors[] = {AVERROR_EOF,          AVERROR_INVALIDDATA, AVERROR_DECODER_NOT_FOUND, AVERROR_STREAM_NOT_FOUND,
                        AVERROR_PATCHWELCOME, AVERROR_UNKNOWN,     AVERROR(ENOMEM),           AVERROR(EACCES),
                        AVERROR(EIO),         AVERROR_HTTP_SERVER_ERROR};
  for (int error : errors) {
    const HRESULT code = HResultFromAVError(error);
    EXPECT_TRUE(FAILED(code));
    EXPECT_NE(code, E_FAIL);
    int back = 0;
    ASSERT_TRUE(AVErrorFromHResult(code, &back)) << error;
    EXPECT_EQ(back, error);
    char text[AV_ERROR_MAX_STRING_SIZE];
    av_strerror(error, text, sizeof text);
    EXPECT_EQ(StatusCodeMessage(code), std::string(text) + "\r\n");
  }
  EXPECT_EQ(HResultFromAVError(0), S_OK);
  int back = 0;
  EXPECT_TRUE(AVErrorFromHResult(HResultFromAVError(-0x7ABCDEF0), &back));  // not FFmpeg's: "unknown"
  EXPECT_EQ(back, AVERROR_UNKNOWN);
  EXPECT_FALSE(AVErrorFromHResult(E_FAIL, &back));
}

TEST(ShowErrorMessage, ShowsAtMost1023CharactersWithTheErrorIcon) {
  TestWorkspace t;
  ShowErrorMessage(t.ws, "%s and %d", "text", 42);
  ASSERT_EQ(t.ui.boxes.size(), 1u);
  EXPECT_EQ(t.ui.boxes[0].text, "text and 42");
  EXPECT_EQ(t.ui.boxes[0].icon, BoxIcon::Error);

  const std::string longText(2000, 'x');
  ShowErrorMessage(t.ws, "%s", longText.c_str());
  EXPECT_EQ(t.ui.boxes[1].text, std::string(1023, 'x'));
  // A cut never leaves half of a character: 1022 bytes, then a two-byte character.
  const std::string umlauts = std::string(1022, 'x') + "\xC3\xA4\xC3\xA4";
  ShowErrorMessage(t.ws, "%s", umlauts.c_str());
  EXPECT_EQ(t.ui.boxes[2].text, std::string(1022, 'x'));
}

TEST(IsWindowsMediaFile, FindsTheExtensionsAnywhereInThePathInAnyCase) {
  const struct {
    std::string path;
    bool windowsMedia;
  } cases[] = {
      {"clip.WMV", true},
      {"clip.wma", true},
      {"/videos/Clip.Asf", true},
      {"/videos/x.wma/clip.avi", true},
      {"/videos/a.wmvault/pitch.avi", true},  // anywhere, not only at the end
      {"/videos/" + std::string(300, 'd') + "/clip.wmv", true},  // no length limit
      {"clip.avi", false},
      {"wmv.avi", false},
      {"clip.mwv", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWindowsMediaFile(c.path), c.windowsMedia) << c.path;
}

// The refusal of Windows Media was the old platform's limit: FFmpeg reads ASF and WMV, so a
// clip under those names opens as any other does.
TEST(WindowsMedia, OpensLikeAnyOtherContainer) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "x.wma");
  const std::string paths[] = {
      MakeClip(dir, {"", "clip.WMV", Encoding("mjpeg", "yuvj420p", "avi"), 48, 32, 3}),
      MakeClip(dir, {"", "x.wma/clip.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 3}),
  };
  for (const std::string& path : paths) {
    TestWorkspace t;
    OpenFile(t, path);
    EXPECT_TRUE(t.ws.m_bVideoOpen) << path;
    EXPECT_EQ(t.ws.m_hr, S_OK) << path;
    EXPECT_TRUE(t.ui.boxes.empty()) << path;
  }
}

TEST(Browse, OffersTheVideoFiltersAndKeepsTheStateWhenCancelled) {
  TempDir dir;
  const std::string path = MakeClip(dir, {"", "clip.avi", Encoding("mjpeg", "yuvj420p"), 48, 32, 3});
  TestWorkspace t;
  t.ws.m_szVideoFile = "before.avi";
  Browse(t.ws);  // no file scripted: the user cancels
  ASSERT_EQ(t.ui.dialogs.size(), 1u);
  EXPECT_EQ(t.ui.dialogs[0].title, "Zelvaro - Open Video File...");
  ASSERT_EQ(t.ui.dialogs[0].filters.size(), 5u);
  // What phones and cameras write comes first, then the old lists.
  EXPECT_EQ(t.ui.dialogs[0].filters[0].second, "*.mp4; *.mov; *.m4v; *.mkv; *.avi; *.mpg; *.mpeg; *.wmv; *.asf");
  EXPECT_EQ(t.ui.dialogs[0].filters[3].second, "*.asf; *.qt; *.mov; *.m1v; *.wmv");
  EXPECT_TRUE(t.ui.dialogs[0].mustExist);
  EXPECT_FALSE(t.ws.m_bVideoOpen);
  EXPECT_TRUE(t.ws.m_szVideoFile.empty());

  t.ui.files.push_back(path);
  Browse(t.ws);
  EXPECT_TRUE(t.ws.m_bVideoOpen);
  EXPECT_EQ(t.ws.m_szVideoFile, path);
  EXPECT_EQ(t.ws.m_hr, S_OK);
}

}  // namespace
