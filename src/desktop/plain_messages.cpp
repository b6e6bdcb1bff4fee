/*
 * Turns the raw texts of failure boxes into one plain sentence by searching them for known
 * fragments. The table is data only: its row order sets which sentence wins, and its rows also
 * define what counts as a failure, because the yes-or-no test runs the same lookup on a single
 * text. A new row therefore changes both answers at once.
 */
#include "desktop/plain_messages.h"

namespace {

// The needle is compared as it stands, case and punctuation included, so it must match the wording
// of the text it is meant for.
struct Plain {
  const char* needle;    // found anywhere in one of the texts
  const char* sentence;  // what the box opens with
};

// The most particular cause first: an open fails at every level, and the innermost text says why.
const Plain kPlain[] = {
    {"No such file or directory", "This file is no longer there. Choose the clip again."},
    {"Permission denied", "Zelvaro may not read this file. Check its permissions, or copy it somewhere else."},
    {"The frames of this video are",
     "The pictures of this video are too small or too large for Zelvaro. Choose a clip of up to 3840 x 2160 pixels."},
    {"not a video file.", "This is not a video file. Choose a clip saved on a disk."},
    {"VideoControl_ConfigureFileFFmpeg", "This file is not a video Zelvaro can read. Choose a clip such as an MP4, "
                                         "MOV, AVI, MKV, MPEG or WMV file."},
    {"Error in spline vector!", "No ball path was found. Try Configure, or Fit to Clip."},
    {"Please Select a File First!", "Open a video first: press Browse or Automatic and choose a clip."},
    {"Cannot write the bitmap file", "The picture could not be saved there. Choose another folder or name."},
    {"Cannot write the text file", "The table could not be saved there. Choose another folder or name."},
    {"Cannot open the text file", "This text file could not be opened. Choose another file."},
    {"Error File Format!", "This file is not a table Zelvaro wrote. Choose a table exported from Zelvaro."},
    {"The file is not for ", "This file holds another table. Choose the table named in the Source list."},
    {"Error changing working directory!", "Zelvaro could not go back to the folder it started in."},
    {"Failed Command!", "Zelvaro could not finish this step. The details say which call failed."},
};

}  // namespace

// The outer loop runs over the table, so row order beats text order: for "Failed Command!"
// followed by "Permission denied" the answer is the permission sentence, whose row comes earlier.
std::string PlainSentenceFor(const std::vector<std::string>& texts) {
  for (const Plain& p : kPlain)
    for (const std::string& text : texts)
      if (text.find(p.needle) != std::string::npos) return p.sentence;
  return {};
}

// Relies on every row having a non-empty sentence, since empty is how the lookup says that nothing
// matched.
bool IsFailureText(const std::string& text) { return !PlainSentenceFor({text}).empty(); }
