/*
 * Chooses a results folder for a video and writes a finished analysis into it. The video is
 * checked first because Take needs its identity, and the OutputFolder object lives until the
 * writing is done.
 */
#include "app/save_results.h"

#include <filesystem>

#include "app/analyze.h"
#include "app/output_folder.h"

// Replaces just the last extension: clips/a.b.avi gives clips/a.b.zelvaro.
std::string DefaultResultsFolder(const std::string& video) {
  const std::filesystem::path path(video);
  return (path.parent_path() / (path.stem().string() + ".zelvaro")).string();
}

bool SaveResultsFolder(Workspace& ws, const std::string& folder, int clipFrames, double seconds, std::string* error) {
  FileIdentity video;
  if (!CheckVideoFile(ws.m_szVideoFile, &video, error)) return false;
  OutputFolder taken;
  std::string why;
  if (!taken.Take(folder, AnalysisOutputNames(), video, &why)) {
    *error = "cannot use the output folder " + folder + ": " + why;
    return false;
  }
  AnalysisSummary summary;
  summary.video = ws.m_szVideoFile;
  summary.frames = clipFrames;
  summary.seconds = seconds;
  summary.warnings = AnalysisWarnings(ws, clipFrames);
  return WriteAnalysisOutputs(ws, folder, &summary, error);
}
