// The server directory tree's requests: the folder the scripts run in, and the
// sub-folders of a folder, as "KorvaneDirectory.pl" (uploaded under a random name,
// see UniqueServerScriptName) reports them. Never quiet, no progress window.
#pragma once

#include <string>
#include <vector>

#include "platform/inet/inet.h"

namespace kor::netwizard {

class NetworkSettings;

// GETs the script: directory = what follows the answer's first line, trimmed; when
// the record's ScriptExecutionDirectoryState is set, its parent (ending in "/").
// Shows the directory-listing family for a status other than 200, "The response
// from the CGI directory request was incomprehensible. ..." without the marker,
// "The net setup wizard was unable to read the server directory tree. ..." for an
// empty directory. On failure directory is emptied and the result is false.
bool GetStartDirectory(inet::HttpConnection& http, NetworkSettings& record, const std::string& serverName,
                       std::string& directory);

// POSTs "PATH=" and directory (raw) and gives the sub-folder names in the order the
// answer lists them ("." and ".." and empty lines left out). On failure (messages
// as above) names is emptied and the result is false.
bool ListDirectory(inet::HttpConnection& http, NetworkSettings& record, const std::string& serverName,
                   const std::string& directory, std::vector<std::string>& names);

}  // namespace kor::netwizard
