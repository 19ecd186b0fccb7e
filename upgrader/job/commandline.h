// The upgrader's command line: /s:<site> and /c on top of the framework's usual
// parameters (a document to open, print flags...).
#pragma once

#include <string>
#include <vector>

namespace kor::upgrader {

// The framework's command-line parser: what the shell asked the program to do.
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // Called once per parameter; `param` is without its leading "/" or "-" when
    // bFlag is set. Unknown flags are ignored.
    virtual void ParseParam(const std::string& param, bool bFlag, bool bLast);

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_bShowSplash = true;

protected:
    // Settles the shell command once the last parameter was seen.
    void ParseLast(bool bLast);

private:
    void ParseParamFlag(const std::string& flag);
    void ParseParamNotFlag(const std::string& param);
};

// True when a parameter is a flag: it begins with "-", or with "/" and holds no
// other "/" (an absolute path is a file name).
bool IsFlagParameter(const std::string& param);

// Feeds every parameter (argv[1..]) to info.ParseParam in order.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& params);

// What the parameters ask for before any work is done. "-h", "--help", "-?" and "/?"
// ask for the usage, "--version" for the version; any other "--" parameter is no form
// this program knows (the framework's flags take one "/" or "-") and is a usage error,
// named in `argument`. Everything else is left to ParseCommandLine.
struct CommandLineRequest {
    enum Kind { Run, Help, Version, UsageError };
    Kind kind = Run;
    std::string argument;
};
CommandLineRequest CheckCommandLine(const std::vector<std::string>& params);

class CUpgraderCommandLineInfo : public CCommandLineInfo {
public:
    // "s:<site>" (key case-insensitive, site trimmed) sets m_strSite and is not
    // passed on; "c" (exactly) sets m_bRestartNotice, which every later parameter
    // clears again; everything else reaches the framework's parser.
    void ParseParam(const std::string& param, bool bFlag, bool bLast) override;

    std::string m_strSite;
    bool m_bRestartNotice = false;
};

}  // namespace kor::upgrader
