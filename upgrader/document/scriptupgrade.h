// Perl script items: the new script always replaces the site's one, and the script
// changes log tells the user what he had changed so that he can redo it by hand.
#pragma once

#include <string>

#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

inline constexpr const char* kMsgScriptLogCannotCreate =
    "The Upgrader could not create the following file: '%s'. This file is used to create a log of changes done to "
    "scripts to assist you in merging your script changes with the new version.";
inline constexpr const char* kMsgScriptLogWritten =
    "Korvane found that some Perl scripts had been modified by the\r\nuser in the previous version. These scripts have "
    "been overwritten with the\r\nnew versions so that your upgraded shop will work correctly. The\r\nuser-modified "
    "scripts have been saved in a backup folder.\r\n\r\nA log file was generated to help you reproduce your script "
    "modifications.\r\nThis gives the location of the backup of each script as well as describing\r\nuser-made and "
    "Korvane-made changes. You will have to carefully assess each\r\nuser-made change and determine if it is "
    "appropriate to re-make the change\r\nin the new scripts. This log file is:\r\n%s.";
// Log name, with the installed host version.
inline constexpr const char* kScriptLogName = "ScriptUpgrades %s.log";

class CScriptUpgrade : public CTemplateUpgrade {
public:
    static const archive::ClassInfo kClass;  // "CScriptUpgrade", schema 1
    const archive::ClassInfo& GetClassInfo() const override { return kClass; }
    // The item's fields in the layout of a template item (schema 3).
    void Serialize(archive::Archive& ar) override;

    // Copies the new script over the upgraded path (status 2, or 3 when the
    // original script is missing) and, when the user had changed the script,
    // writes its section of the log. False when a script exists but cannot be
    // read, the comparison fails or the copy fails.
    bool Init(long nID, const std::string& strUser, const std::string& strOriginal, const std::string& strUpgraded,
              const std::string& strNew) override;
    // Nothing to write: the new script is already in place.
    bool Upgrade() override { return true; }
    // A script item is never merged.
    void Reset() override;

private:
    bool CopyNewScript();
};

// "line %d" or "lines %d to %d" (one-based line numbers).
std::string LinesText(int nFirst, int nLast);
// The log lines of one comparison: the user's script (left) against the original
// (right) when bUserSide, else the original (left) against the new script (right).
std::string ScriptDifferenceText(const DiffList& list, bool bUserSide);

// The run's script changes log. The site whose original version the header names
// (set by the document before preparing).
void SetScriptLogSite(const std::string& strSite);
// Opens the log in the folder of `strUpgradedFile` (the first modified script's
// upgraded file) and writes the header, unless it is open already. False, after
// telling the user, when the file cannot be created.
bool OpenScriptLog(const std::string& strUpgradedFile);
void WriteScriptSection(const CScriptUpgrade& item);
// Closes an open log and tells the user where it is. Nothing when none was opened.
void CloseScriptLog();
// The full path of the open log, "" when none is open.
std::string ScriptLogPath();

}  // namespace kor::upgrader
