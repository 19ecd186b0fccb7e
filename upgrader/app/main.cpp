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
// again) or a document that could not be saved. 2 for an unknown command in
// KOR_UPGRADER_COMMANDS.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qtuiport.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/ui/mainframe.h"
#include "upgrader/ui/progresswindows.h"
#include "upgrader/engine/korsiteupgraderdoc.h"
#include "upgrader/engine/upgraderapp.h"

namespace {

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
    const std::vector<std::string> params(argv + 1, argv + argc);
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

    int rc = 0;
    {
        CKorSiteUpgraderDoc doc(&app.m_job);
        doc.m_bRestartNotice = app.m_bRestartNotice;
        bool open = false;
        if (app.m_cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
            kor::ui::WaitCursor wait;
            open = doc.OnOpenDocument(app.m_cmdInfo.m_strFileName);
        } else {
            open = doc.OnNewDocument();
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
            if (shots != nullptr && *shots != '\0') {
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
        }
        // Failures the user was told about still make the run a failed one.
        if (rc == 0 && (doc.FailedItemCount() > 0 || doc.LastSaveFailed())) rc = 1;
    }
    app.ExitInstance();
    return rc;
}
