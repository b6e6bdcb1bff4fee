// The plain first sentence of a failure box: what happened and what to do, in a coach's words.
// The engine's own texts (with their codes and failed calls) stay under the box's details.
#pragma once

#include <string>
#include <vector>

// The sentence for the texts of one chain of boxes (an open that failed at every level, then the
// run's warning); empty when none of them has a plainer way of saying it.
std::string PlainSentenceFor(const std::vector<std::string>& texts);

// Whether a box text reports a failure that the next boxes may go on explaining, so that the
// window gathers them into one box.
bool IsFailureText(const std::string& text);
