// The output folder of one analysis, written as one unit. The run locks the folder (a second
// analysis into it is refused), removes the earlier run's outputs once the video has opened
// (summary.json first), then writes every file through a temporary name of its own and
// summary.json last. A folder that holds a summary.json therefore always holds that run's
// complete outputs; a failed, refused or killed run leaves no summary.json.
//
// Only files Zelvaro wrote are ever removed: an output folder is new, empty, or marked as
// Zelvaro's (kOutputMarker, written before the first output; a folder of earlier versions is
// known by its own summary.json, or by its tables when that was removed). Any other folder
// that holds anything is refused.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Whether the bytes are a summary.json that Zelvaro wrote (an earlier version's too).
bool IsZelvaroSummaryText(const std::string& bytes);

// The file that marks a folder as one Zelvaro writes its outputs into.
inline constexpr char kOutputMarker[] = ".zelvaro-output";

// The identity of a file: the same file under any name (hard links, symbolic links).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The video as analyze needs it: a regular file it can read (the analysis opens it again for
// its second pass, which a pipe or a device cannot give). False with the reason.
bool CheckVideoFile(const std::string& path, FileIdentity* identity, std::string* error);

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  // Gives the lock up; a folder this run made and left empty is removed again.
  ~OutputFolder();

  // Makes the folder when it is missing and locks it: a second run that locks it is refused
  // while this one lives. False with the reason.
  bool Lock(const std::string& folder, std::string* error);
  // Lock, then refuses when one of the outputs (or a
  // leftover temporary of one) is the video itself, or when the folder holds files and is not
  // Zelvaro's. Removes nothing. False with the reason.
  bool Take(const std::string& folder, const std::vector<std::string>& outputs, const FileIdentity& video,
            std::string* error);
  // Marks the folder as Zelvaro's and removes the earlier run's outputs and temporaries that
  // Take found, summary.json first. Nothing else in the folder is touched. False with the reason.
  bool Clear(std::string* error);
  // After Clear: removes the outputs this run wrote so far (a run that failed half way); the
  // folder goes too when this run made it.
  void RemoveOutputs();

 private:
  int fd_ = -1;
  bool locked_ = false;
  std::vector<std::string> made_;  // the folders Take made, the deepest last
  std::string folder_;
  std::vector<std::string> outputs_;
  std::vector<std::string> earlier_;  // what Clear removes, the summary first
  bool marked_ = false;               // the marker is there (before Take, or written by Clear)
  bool cleared_ = false;
};
