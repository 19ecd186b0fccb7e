// KorSiteUpgrader: upgrades the template files of one site to the installed theme.
//
// Windows: the program shows its main window only when the user chose to review
// merged files. It never opens one, and closes the document at once (which asks
// whether to save), when message boxes are scripted (KOR_UI_ANSWERS), when
// KOR_UPGRADER_NO_WINDOW=1, or when there is no display. On the offscreen
// platform (QT_QPA_PLATFORM=offscreen) the window is made and closed at once, and
// unscripted boxes take their default answers, so nothing waits for a user.
//
// Without a window, KOR_UPGRADER_COMMANDS (a comma-separated list of "upgrade-site",
// "upgrade-template" and "save") runs those document commands, in order, before
// the document is closed: scripts and tests drive a review run that way.
//
// Exit status: 0 when the upgrade ended normally (all done without the user, or
// the window was closed), 1 when it ended on a failure or a cancel: a start-up
// failure, a file that could not be upgraded (its row is left to be prepared
// again) or a document that could not be saved. 2 for a usage error or an
// unknown command in KOR_UPGRADER_COMMANDS.
#include <QApplication>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/largeblocks.h"
#include "platform/qt/qtuiport.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/ui/mainframe.h"
#include "upgrader/ui/progresswindows.h"
#include "upgrader/ui/reviewscript.h"
#include "upgrader/ui/settings.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/job/upgraderapp.h"

namespace {

#ifndef KOR_VERSION
#define KOR_VERSION "unknown"
#endif

constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: KorSiteUpgrader /s:SITE [/c]\n"
    "       KorSiteUpgrader [/s:SITE] DOCUMENT.ksu\n"
    "       KorSiteUpgrader --help | --version\n"
    "Upgrades the template files of one Korvane site to the installed theme. The site builder\n"
    "writes an upgrade job and one row per site file into the data source \"KorvaneStorlane7\"\n"
    "and starts the upgrader; it settles what it can, asks once whether to review merges of\n"
    "files the user changed, and keeps its state in the job's upgrade document (.ksu), so an\n"
    "interrupted upgrade goes on where it stopped.\n"
    "  /s:SITE    run the upgrade job of SITE for the installed host version (blanks around the\n"
    "             name are dropped); without it, the first job of that version\n"
    "  /c         as the last parameter: on closing, say that the site builder must be restarted\n"
    "  DOCUMENT   open this upgrade document for review (it must belong to the job's site)\n"
    "Parameters may begin with / or -. storlane-host run-upgrader starts the upgrader with the\n"
    "environment of its home.\n"
    "Windows: the review window opens only when merges wait for the user. None opens, and every\n"
    "message box takes its default, when KOR_UPGRADER_NO_WINDOW=1 or there is no display; with\n"
    "QT_QPA_PLATFORM=offscreen the window is drawn offscreen and closed at once.\n"
    "Environment: KOR_REGISTRY (the registry hive), ODBCINI and ODBCSYSINI (the data source),\n"
    "KOR_UPGRADER_MIN_STAGE_SECONDS (how long each preparation text stays, default 8),\n"
    "KOR_UPGRADER_DIFF_TOOL=1 (GNU diff compares the versions instead of the built-in comparison,\n"
    "as the setting UseDiffTool = 1 does),\n"
    "KOR_UPGRADER_SCREENSHOTS=DIR (save pictures of the window in DIR and close it),\n"
    "KOR_UPGRADER_PRESS=ACTIONS (a scripted review: the actions, comma-separated, done in order in the\n"
    "window, its state printed after each; with KOR_UPGRADER_SCREENSHOTS a picture after each; offscreen\n"
    "the window closes afterwards; storlane-host review --help lists the actions),\n"
    "KOR_UI_ANSWERS=yes,no,... and KOR_UI_LOG=FILE (answer message boxes from the list, log them).\n"
    "Exit status: 0 the upgrade ended normally (done without the user, or the window was closed),\n"
    "1 it ended on a failure or a cancel (a file that could not be upgraded, a document that\n"
    "could not be saved), 2 usage error or an unknown command in KOR_UPGRADER_COMMANDS.\n";

// Help, version and usage errors are answered before anything is looked at; -1 when
// the program is to run.
int AnswerCommandLine(const std::vector<std::string>& params) {
    const kor::upgrader::CommandLineRequest request = kor::upgrader::CheckCommandLine(params);
    switch (request.kind) {
    case kor::upgrader::CommandLineRequest::Help: std::fputs(kUsage, stdout); return 0;
    case kor::upgrader::CommandLineRequest::Version: std::printf("KorSiteUpgrader (Storlane add-ons) %s\n", KOR_VERSION); return 0;
    case kor::upgrader::CommandLineRequest::UsageError:
        std::fprintf(stderr, "KorSiteUpgrader: unknown option '%s'\nTry 'KorSiteUpgrader --help' for more information.\n",
                     request.argument.c_str());
        return kExitUsage;
    case kor::upgrader::CommandLineRequest::Run: break;
    }
    return -1;
}

// A document named on the command line that cannot be read is named to the user,
// with the reason, before the document is touched.
bool DocumentReadable(const std::string& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (file.is_open() && !kor::fs::IsDirectory(path)) return true;
    const std::string why = kor::fs::IsDirectory(path) ? "it is a folder" : std::strerror(errno ? errno : ENOENT);
    kor::ui::Current().MessageBox("Cannot open the upgrade document '" + path + "': " + why + ".",
                                  kor::upgrader::kAppCaption, kor::ui::Buttons::Ok, kor::ui::Icon::Error);
    return false;
}

bool EnvSet(const char* name) { return std::getenv(name) != nullptr; }

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}

bool HaveDisplay() {
    return EnvSet("QT_QPA_PLATFORM") || EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

// Runs the commands of KOR_UPGRADER_COMMANDS; 2 when one is unknown, else 0.
int RunScriptedCommands(kor::upgrader::CKorSiteUpgraderDoc& doc) {
    const char* list = std::getenv("KOR_UPGRADER_COMMANDS");
    if (list == nullptr) return 0;
    int rc = 0;
    for (const std::string& name : kor::str::Split(list, ',')) {
        if (name.empty() || doc.RunCommand(name)) continue;
        std::fprintf(stderr, "KorSiteUpgrader: unknown command '%s' in KOR_UPGRADER_COMMANDS\n", name.c_str());
        rc = 2;
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kor::upgrader;
    kor::KeepLargeBlocksApart();
    const std::vector<std::string> params(argv + 1, argv + argc);
    if (int rc = AnswerCommandLine(params); rc >= 0) return rc;
    // A scripted review's actions are checked before anything is touched.
    const bool pressed = EnvSet("KOR_UPGRADER_PRESS");
    std::vector<kor::upgrader::views::ReviewAction> press;
    if (pressed) {
        auto parsed = kor::upgrader::views::ParseReviewActions(std::getenv("KOR_UPGRADER_PRESS"));
        if (!parsed) {
            std::fprintf(stderr, "KorSiteUpgrader: KOR_UPGRADER_PRESS: %s\n", parsed.error().message.c_str());
            return kExitUsage;
        }
        press = std::move(*parsed);
    }
    const bool scripted = EnvSet("KOR_UI_ANSWERS");
    const bool offscreen = EnvIs("QT_QPA_PLATFORM", "offscreen");
    const bool windowAllowed = !scripted && !EnvIs("KOR_UPGRADER_NO_WINDOW", "1") && HaveDisplay();

    std::unique_ptr<QApplication> qapp;
    if (windowAllowed) {
        qapp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("KorSiteUpgrader"));
        // Message boxes of Qt; the engine's progress windows are the upgrader's own.
        if (!offscreen) kor::upgrader::views::InstallUpgraderPort();
    }

    CKorSiteUpgraderApp& app = TheApp();
    if (!app.Startup(params)) return 1;
    CTemplateUpgrade::SetDiffToolPath(app.m_strDiffPath);
    // The comparison tool as the reference comparison, when the settings ask for it.
    if (kor::upgrader::views::ReadSetting("UseDiffTool", 0) != 0) SetUseDiffTool(true);

    int rc = 0;
    {
        CKorSiteUpgraderDoc doc(&app.m_job);
        doc.m_bRestartNotice = app.m_bRestartNotice;
        bool open = false;
        if (app.m_cmdInfo.m_nShellCommand != CCommandLineInfo::FileOpen) {
            open = doc.OnNewDocument();
        } else if (DocumentReadable(app.m_cmdInfo.m_strFileName)) {
            kor::ui::WaitCursor wait;
            open = doc.OnOpenDocument(app.m_cmdInfo.m_strFileName);
        }
        if (!open) {
            rc = doc.FinishedWithoutUser() ? 0 : 1;
        } else if (!qapp) {
            rc = RunScriptedCommands(doc);
            doc.OnCloseDocument();
        } else {
            // The review window (upgrader/ui). KOR_UPGRADER_SCREENSHOTS=DIR saves
            // pictures of it into DIR and closes it.
            std::unique_ptr<kor::upgrader::views::CMainFrame> frame = kor::upgrader::views::CreateMainFrame(doc);
            frame->RestoreLayoutAndShow();
            frame->raise();
            const char* shots = std::getenv("KOR_UPGRADER_SCREENSHOTS");
            int scriptRc = 0;
            if (pressed) {
                const std::string dir = shots != nullptr ? shots : "";
                QTimer::singleShot(0, frame.get(), [&frame, &press, &scriptRc, dir, offscreen] {
                    scriptRc = kor::upgrader::views::RunReviewActions(*frame, press, dir, stdout);
                    std::fflush(stdout);
                    if (offscreen) frame->close();
                });
            } else if (shots != nullptr && *shots != '\0') {
                const std::string dir = shots;
                QTimer::singleShot(0, frame.get(), [&frame, dir] {
                    auto files = kor::upgrader::views::SaveScreenshots(*frame, dir);
                    if (!files)
                        std::fprintf(stderr, "KorSiteUpgrader: screenshots: %s\n", files.error().message.c_str());
                    else
                        for (const std::string& f : *files) std::printf("%s\n", f.c_str());
                    frame->close();
                });
            } else if (offscreen) {
                QTimer::singleShot(0, frame.get(), [&frame] { frame->close(); });
            }
            rc = qapp->exec();
            if (rc == 0) rc = scriptRc;
        }
        if (pressed && !(open && qapp)) {
            std::fprintf(stderr, "KorSiteUpgrader: the review window did not open (%s); the actions were not done\n",
                         open ? "no display" : "no file awaits review");
            if (rc == 0) rc = 1;
        }
        // Failures the user was told about still make the run a failed one.
        if (rc == 0 && (doc.FailedItemCount() > 0 || doc.FailedWriteCount() > 0 || doc.LastSaveFailed())) rc = 1;
    }
    app.ExitInstance();
    return rc;
}
