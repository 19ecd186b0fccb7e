// The site upgrader's start-up without windows: where the program and its
// comparison tool are, which job this run works on, and the clean-up at exit.
// The windowed application runs Startup(), then the shell command it leaves in
// m_cmdInfo (a new document, or opening the job's document), then shows its frame.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "upgrader/job/commandline.h"
#include "upgrader/job/hostregistry.h"
#include "upgrader/job/upgradejob.h"
#include "upgrader/merge/caption.h"
#include "upgrader/merge/difftool.h"

namespace kor::upgrader {


// Texts the start-up and the document's first steps show.
inline constexpr const char* kMsgNoDiffTool =
    "The Upgrader cannot find the diff utility and therefore cannot continue. \n\n"
    "Please ensure that the file 'diff.exe' is in the same directory as 'KorSiteUpgrader.exe'.";
inline constexpr const char* kMsgNoUpgradeInfo = "There is no upgrade information in your currently active Korvane site.";
// Shown instead when the upgrade information could not be read at all (the data
// source or the registry failed); %s is the cause, naming the data source or file.
inline constexpr const char* kMsgUpgradeInfoUnreadable =
    "The Site Upgrader cannot read the upgrade information of your Korvane site.\n\n%s";
inline constexpr const char* kCaptionUpgraderFailure = "Upgrader Failure";
inline constexpr const char* kMsgInvalidUpgrade =
    "The site's upgrade is invalid as a new theme has been applied. \nClick on OK to exit the Site Upgrader.";
inline constexpr const char* kCaptionInvalidUpgrade = "Invalid Upgrade";
inline constexpr const char* kMsgRestartNotice = "You must restart Korvane.";

class CKorSiteUpgraderApp {
public:
    // Steps up to the document: finds the comparison tool (refusing, with a
    // message, when it is missing or cannot be run), parses the parameters
    // (argv[1..]), chooses the job, and leaves in m_cmdInfo the shell command to
    // run. False when the program must end now. `strAppDir` is the program's
    // folder; empty means the folder of the running executable.
    bool Startup(const std::vector<std::string>& params, const std::string& strAppDir = {});

    // The pieces of Startup, in the order it runs them.
    bool CheckDiffTool(const std::string& strAppDir);
    void ChooseJob(const std::vector<std::string>& params);
    // Removes what killed runs left behind: this user's comparison folders whose
    // process is gone, and the writer's temporary files of gone processes in the
    // job's site folders and the document's folder. Nothing else is touched.
    void RemoveLeftovers();

    // Closes the shared database connection, giving the driver a moment to let the
    // file go (`nCloseWaitMs`). Nothing in the current folder is touched.
    void ExitInstance(int nCloseWaitMs = 1000);

    std::string m_strAppDir;   // with its trailing separator
    std::string m_strDiffPath;
    CUpgradeJob m_job;
    bool m_bRestartNotice = false;
    CUpgraderCommandLineInfo m_cmdInfo;
};

// The one application object of the process.
CKorSiteUpgraderApp& TheApp();

}  // namespace kor::upgrader
