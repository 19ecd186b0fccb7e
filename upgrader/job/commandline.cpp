// Command-line parsing: the framework's parameters and the upgrader's /s: and /c.
#include "upgrader/job/commandline.h"

#include "platform/strings.h"

namespace kor::upgrader {

void CCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool bLast) {
    if (bFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const std::string& flag) {
    if (str::EqualsNoCase(flag, "pt"))
        m_nShellCommand = FilePrintTo;
    else if (str::EqualsNoCase(flag, "p"))
        m_nShellCommand = FilePrint;
    else if (str::EqualsNoCase(flag, "Unregister") || str::EqualsNoCase(flag, "Unregserver"))
        m_nShellCommand = AppUnregister;
    else if (str::EqualsNoCase(flag, "dde"))
        m_nShellCommand = FileDDE;
    else if (str::EqualsNoCase(flag, "Embedding"))
        m_bRunEmbedded = true;
    else if (str::EqualsNoCase(flag, "Automation"))
        m_bRunAutomated = true;
}

void CCommandLineInfo::ParseParamNotFlag(const std::string& param) {
    if (m_strFileName.empty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(bool bLast) {
    if (!bLast) return;
    if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

bool IsFlagParameter(const std::string& p) {
    if (p.empty()) return false;
    if (p[0] == '-') return true;
    // Paths are native here: an absolute path ("/home/me/site.ksu", as the desktop
    // passes a document) is a file name, not a flag. No flag holds a second slash.
    return p[0] == '/' && p.find('/', 1) == std::string::npos;
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const std::string& p = params[i];
        const bool bFlag = IsFlagParameter(p);
        const bool bLast = i + 1 == params.size();
        info.ParseParam(bFlag ? p.substr(1) : p, bFlag, bLast);
    }
}

CommandLineRequest CheckCommandLine(const std::vector<std::string>& params) {
    for (const std::string& p : params) {
        if (p == "-h" || p == "--help" || p == "-?" || p == "/?") return {CommandLineRequest::Help, p};
        if (p == "--version") return {CommandLineRequest::Version, p};
        if (p.rfind("--", 0) == 0) return {CommandLineRequest::UsageError, p};
    }
    return {};
}

void CUpgraderCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool bLast) {
    // Cleared for every parameter, so the notice survives only as the last one.
    m_bRestartNotice = false;
    if (bFlag) {
        const auto colon = param.find(':');
        if (colon != std::string::npos) {
            if (str::ToLower(str::TrimRight(param.substr(0, colon))) == "s") {
                m_strSite = str::Trim(param.substr(colon + 1));
                // Not the framework's parameter, but a file named before it must
                // still be opened when this one comes last.
                ParseLast(bLast);
                return;
            }
        } else if (param == "c") {
            m_bRestartNotice = true;
        }
    }
    CCommandLineInfo::ParseParam(param, bFlag, bLast);
}

}  // namespace kor::upgrader
