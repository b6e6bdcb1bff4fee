#include "results/save_results.h"

#include <filesystem>

#include "analysis/analysis.h"
#include "results/outputs.h"
#include "results/output_folder.h"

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
  // As analyze does: the earlier outputs go first, so nothing of another clip is left beside
  // this one's; what a failed write left of this save goes too.
  if (!taken.Clear(&why)) {
    *error = "cannot use the output folder " + folder + ": " + why;
    return false;
  }
  AnalysisSummary summary;
  summary.video = ws.m_szVideoFile;
  summary.frames = clipFrames;
  summary.seconds = seconds;
  summary.warnings = AnalysisWarnings(ws, clipFrames);
  if (WriteAnalysisOutputs(ws, folder, &summary, error)) return true;
  taken.RemoveOutputs();
  return false;
}
