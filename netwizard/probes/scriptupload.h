// Uploading a test script into the cgi-bin and deleting it again.
#pragma once

#include <string>

#include "platform/inet/inet.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class NetworkSettings;
class ScriptVariables;

// localName without its last three characters (".pl", ".sh"), then the record's
// CgiExtension: "KorvaneSimple.pl" with ".cgi" gives "KorvaneSimple.cgi".
std::string ServerScriptName(const NetworkSettings& record, const std::string& localName);

// As ServerScriptName with "_" and 16 random hexadecimal digits after the stem, a
// new name on every call: for a script that stays on the server while a window
// lives (the directory lister), so that nobody can guess its address.
std::string UniqueServerScriptName(const NetworkSettings& record, const std::string& localName);

// 16 random hexadecimal digits (from the system's random source).
std::string RandomNameSuffix();

// Reads the local test file (text), fills in the variables, writes the result as
// serverName into the connection's current directory (the cgi-bin) in ASCII mode
// and makes it executable ("0755") with SITE CHMOD over the same connection; when
// the server refuses that, with a raw FTP chmod in the record's
// FtpAbsolutePathToCgiBin (logging in with its FTP account through its proxy
// settings), which also judges the refusal.
//
// Throws CNetworkUtils::CNetworkUtilsException:
//  - General (0): the file is missing or unreadable, a value cannot be filled in
//    (CR, LF or NUL), the FTP write failed, or the user cancelled (progress polled
//    before and after the write and after the chmod). Messages only when not quiet;
//    a cancel shows none.
//  - PermissionsNotSet (2): the chmod failed for real; its diagnosis is shown with
//    an error icon, also when quiet. The caller must end the wizard.
// Whenever it throws after the write began, the server copy is deleted first, so
// nothing is left behind. Changes no record field.
void UploadTestScript(bool quiet, const std::string& localName, const std::string& serverName,
                      inet::FtpConnection& connection, ScriptVariables& variables, ui::ProgressWindow* progress,
                      NetworkSettings& record);

// Deletes serverName from the connection's current directory. A file that is not
// there is not an error; false only when the server refused to delete a file.
bool DeleteTestScript(inet::FtpConnection& connection, const std::string& serverName);

}  // namespace kor::netwizard
