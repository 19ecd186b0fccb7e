// storlane-host review: the site upgrader's review window, driven by a list of
// actions, with the window's state printed after each (and pictures of it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "platform/fileio.h"

namespace kor::host {

namespace {

// Starts a KorSiteUpgrader run for one site through CmdRunUpgrader, passing this command's options
// on as environment variables. CmdReview parses --site, --press and --screenshot and creates the
// screenshot directory. It clears KOR_UI_ANSWERS so message boxes reach the window, and picks
// offscreen drawing when no display variable is set. The exit status is whatever the upgrader run
// returns.
constexpr const char* kReviewUsage =
    "usage: storlane-host [--home DIR] review --site S [--press ACTIONS] [--screenshot DIR]\n"
    "Starts KorSiteUpgrader for site S as run-upgrader does and opens its review window (offscreen\n"
    "when there is no display), does the actions in order as a user would, and prints the window's\n"
    "state first and after each action: the window's size and font, the site's and the file's counts,\n"
    "the file's condition, the caret and what is under it, the status bar message and the lines of\n"
    "the merged file around the caret (a conflict's sides each under a label saying whose it is).\n"
    "  --press ACTIONS   comma-separated (\"\\,\" is a comma inside TEXT):\n"
    "      next-change, prev-change, next-conflict, prev-conflict   go to a change or conflict\n"
    "      take:theme|user|both|both-theme-first   decide the change under the caret\n"
    "      undo, redo               undo or redo the last change of the merged file\n"
    "      find:TEXT                find the text after the caret\n"
    "      type:TEXT                type the text at the caret\n"
    "      font:SIZE                \"Fonts...\" with the size changed (points, 6 to 72)\n"
    "      print:FILE.pdf           print the merged file into a PDF (print-source:FILE.pdf: the left view)\n"
    "      upgrade, save            \"Upgrade Template\" for the file shown, save the upgrade document\n"
    "      file:NAME, all-files     select a file of the list, list every file\n"
    "      view:original-theme|original-site|new-theme|upgraded-site   the left view's version\n"
    "      size:WIDTHxHEIGHT        resize the window (pixels)\n"
    "  --screenshot DIR  save a picture of the window before the first action and after each\n"
    "                    (DIR/NN-ACTION.png)\n"
    "Without a display the window closes after the last action; with one it stays open for you.\n"
    "Message boxes take their default answers offscreen. Closing the window asks, as always, whether\n"
    "to save the upgrade document.\n"
    "Exit status: 0 every action was done, 1 one could not be done (the reason is printed) or the\n"
    "upgrader failed or no file awaits review, 2 usage error (an unknown action or a bad argument).\n";

// Either an X11 or a Wayland display variable counts, whatever its value.
bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

}  // namespace

int CmdReview(HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kReviewUsage)) return *rc;
    std::string site, press, shots;
    // Each option takes the next argument as its value, and a repeated option keeps its last
    // value. Any other argument, including a bare word, is a usage error.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if ((args[i] == "--site" || args[i] == "--press" || args[i] == "--screenshot") && !hasValue)
            return UsageError("review: " + args[i] + " needs a value", kReviewUsage);
        if (args[i] == "--site") site = args[++i];
        else if (args[i] == "--press") press = args[++i];
        else if (args[i] == "--screenshot") shots = args[++i];
        else return UsageError("review: unexpected argument '" + args[i] + "'", kReviewUsage);
    }
    // Only --site is required; without --press, KOR_UPGRADER_PRESS is still set, to an empty
    // string.
    if (site.empty()) return UsageError("review: --site S is missing", kReviewUsage);
    // With --screenshot the directory is made and exported, overwriting any value. Without it the
    // variable is removed, so a value inherited from the caller is not passed on.
    if (!shots.empty()) {
        if (Status made = fs::MakeDirs(shots); !made) {
            std::fprintf(stderr, "storlane-host: cannot create %s: %s\n", shots.c_str(), made.error().message.c_str());
            return kExitFailed;
        }
        ::setenv("KOR_UPGRADER_SCREENSHOTS", shots.c_str(), 1);
    } else {
        ::unsetenv("KOR_UPGRADER_SCREENSHOTS");
    }
    // The window must open: nothing may answer the boxes for the user.
    ::unsetenv("KOR_UI_ANSWERS");
    ::setenv("KOR_UPGRADER_PRESS", press.c_str(), 1);
    ::setenv("KOR_UPGRADER_MIN_STAGE_SECONDS", "0", 0);
    // A platform the caller already chose is kept, as is a KOR_UPGRADER_MIN_STAGE_SECONDS the
    // caller set; both calls use overwrite 0.
    if (!HaveDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Flushed so this process's buffered output comes before anything the upgrader run writes.
    std::fflush(stdout);
    return CmdRunUpgrader(env, {"--site", site});
}

}  // namespace kor::host
