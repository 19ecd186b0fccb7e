// Start-up of the site upgrader: comparison tool, command line, job, exit clean-up.
#include "upgrader/job/upgraderapp.h"

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/job/upgradefilesset.h"
#include "upgrader/job/upgradejobsset.h"

namespace kor::upgrader {

namespace {

bool CanOpenForReading(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

}  // namespace

bool CKorSiteUpgraderApp::Startup(const std::vector<std::string>& params, const std::string& strAppDir) {
    if (!CheckDiffTool(strAppDir.empty() ? proc::SelfDir() : strAppDir)) return false;
    ChooseJob(params);
    RemoveLeftovers();
    return true;
}

bool CKorSiteUpgraderApp::CheckDiffTool(const std::string& strAppDir) {
    m_strAppDir = path::WithTrailingSep(strAppDir);
    m_strDiffPath = m_strAppDir + kDiffToolName;
    // A tool that is there but cannot be run would fail every comparison later,
    // so it is refused here just like a missing one.
    if (CanOpenForReading(m_strDiffPath) && proc::IsExecutable(m_strDiffPath)) return true;
    ui::Current().MessageBox(kMsgNoDiffTool, kAppCaption, ui::Buttons::Ok, ui::Icon::Error);
    return false;
}

void CKorSiteUpgraderApp::ChooseJob(const std::vector<std::string>& params) {
    m_cmdInfo = CUpgraderCommandLineInfo{};
    ParseCommandLine(m_cmdInfo, params);
    if (m_cmdInfo.m_strSite.empty()) {
        // Only the lookup matters here; the new-document handler reports a missing job.
        (void)m_job.FindJob({});
    } else if (m_job.FindJob(m_cmdInfo.m_strSite)) {
        const std::string strDocument = m_job.GetJobFileName();
        if (!strDocument.empty() && fs::Exists(strDocument) && !fs::IsDirectory(strDocument)) {
            m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
            m_cmdInfo.m_strFileName = strDocument;
        }
    }
    m_bRestartNotice = m_cmdInfo.m_bRestartNotice;
}

void CKorSiteUpgraderApp::RemoveLeftovers() {
    RemoveStaleComparisonFolders();
    if (!m_job.IsFound()) return;
    std::set<std::string> folders;
    const auto addFolderOf = [&](const std::string& file) {
        const std::string parent = path::Parent(file);
        folders.insert(parent.empty() ? "." : parent);
    };
    if (const std::string strDocument = m_job.GetJobFileName(); !strDocument.empty()) addFolderOf(strDocument);
    if (Result<std::vector<UpgradeFileRow>> rows = ReadUpgradeFiles(m_job.m_nUpgradeID))
        for (const UpgradeFileRow& row : *rows)
            if (row.IsUsable()) addFolderOf(row.sUpgradeFile);
    for (const std::string& folder : folders) (void)fs::RemoveStaleWriteTemporaries(folder);
}

void CKorSiteUpgraderApp::ExitInstance(int nCloseWaitMs) {
    // The comparison inputs live in a private folder that goes with the process;
    // files of those names in the current folder are somebody else's.
    if (!IsUpgradeDatabaseOpen()) return;
    CloseUpgradeDatabase();
    std::this_thread::sleep_for(std::chrono::milliseconds(nCloseWaitMs));
}

CKorSiteUpgraderApp& TheApp() {
    static CKorSiteUpgraderApp app;
    return app;
}

}  // namespace kor::upgrader
