/*
 * Answers each box and file dialog at once from a queue filled beforehand, falling back to a
 * refusal when the queue is empty. What was asked and shown is kept in the public members, and the
 * echo flags choose what also goes to the stream err.
 */
#include "app/headless.h"

#include <iostream>

HeadlessFrontend::HeadlessFrontend() : err(&std::cerr) {}

// Box texts use CR LF line ends; a terminal wants LF.
static std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

BoxAnswer HeadlessFrontend::MessageBox(const std::string& text, BoxIcon icon, BoxButtons buttons,
                                       const std::string&) {
  // A box with only OK leaves the answers queue untouched, so queue entries are for questions
  // alone.
  BoxAnswer answer = BoxAnswer::Ok;
  if (buttons != BoxButtons::Ok) {
    answer = buttons == BoxButtons::OkCancel ? BoxAnswer::Cancel : BoxAnswer::No;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
  }
  boxes.push_back({text, icon, buttons, answer});
  if (echoMessages && (echoQuestions || buttons == BoxButtons::Ok)) {
    *err << "zelvaro: " << Plain(text);
    if (buttons != BoxButtons::Ok)
      *err << (answer == BoxAnswer::Ok    ? " [OK]"
               : answer == BoxAnswer::Yes ? " [Yes]"
               : answer == BoxAnswer::No  ? " [No]"
                                          : " [Cancel]");
    *err << '\n';
  }
  return answer;
}

void HeadlessFrontend::SetStatus(int part, const std::string& text) {
  // The range check guards the array only; a text for another part is still echoed and passed to
  // onStatus.
  if (part >= 0 && part < 6) status[part] = text;
  if (part == 0 && logStatus) statusLog.push_back(text);
  if (echoStatus && !text.empty()) *err << "[" << part << "] " << text << '\n';
  if (onStatus) onStatus(part, text);
}

std::optional<std::string> HeadlessFrontend::ChooseFile(const FileDialog& dialog) {
  dialogs.push_back(dialog);
  // An empty queue and a queued nullopt both cancel.
  if (files.empty()) return std::nullopt;
  std::optional<std::string> chosen = files.front();
  files.pop_front();
  return chosen;
}

void HeadlessFrontend::SetButtonCaption(int id, const std::string& caption) {
  captions.push_back(std::to_string(id) + "=" + caption);
}

bool HeadlessFrontend::PassTick(Workspace&) {
  ++ticks;
  // False on that one tick only: with escAtTick 3 the third call stops and the fourth goes on.
  return escAtTick == 0 || ticks != escAtTick;
}

std::vector<std::string> HeadlessFrontend::BoxTexts() const {
  std::vector<std::string> texts;
  for (const Box& b : boxes) texts.push_back(b.text);
  return texts;
}
