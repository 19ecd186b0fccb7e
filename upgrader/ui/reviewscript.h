// A scripted review: actions done in order on the main window as a user would do
// them (going to changes and conflicts, taking a version, undo, find, fonts, print,
// Upgrade), the window's state printed after each and, when asked, a picture of it.
// Scripts, tests and the demo drive the review window this way.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kor::upgrader::views {

class CMainFrame;

struct ReviewAction {
    std::string name;  // "next-conflict", "take", ...
    std::string arg;   // what follows the first ':' ("" when none)
    std::string Text() const { return arg.empty() ? name : name + ":" + arg; }
};

// The actions a script may name, one a line, for usage texts.
const char* ReviewActionsHelp();

// Splits a comma-separated list ("\," is a comma inside an argument) and checks
// every action and its argument. Fails naming the first one that is wrong.
Result<std::vector<ReviewAction>> ParseReviewActions(const std::string& list);

// Runs `actions` on `frame`: prints the state before the first and after each
// action to `out`, and when `shotDir` is not empty saves "NN-ACTION.png" of the
// window there (created when missing). An action that cannot be done (no conflict
// to go to, nothing to undo, text not found) is reported and the run goes on.
// Returns 0 when every action was done, 1 when one was not or a file could not
// be written.
int RunReviewActions(CMainFrame& frame, const std::vector<ReviewAction>& actions, const std::string& shotDir,
                     std::FILE* out);

// The state block RunReviewActions prints (without its heading line).
std::string ReviewStateText(CMainFrame& frame);

}  // namespace kor::upgrader::views
