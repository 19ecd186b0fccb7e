// The catalog directory's mode, set over FTP by the pages that need the shop's scripts
// (or the FTP account) to write there, and what a pass changed about catalog
// directories, undone when the pass does not finish.
#pragma once

namespace kor::netwizard {

class CVerificationPage;
class NetworkSettings;

// Sets the mode of the catalog directory in the web root with SITE CHMOD (over the
// page's account's parked connection, else the raw control channel). A refusal that
// does no harm (a Windows server, the mode there already) counts as done; one that
// matters is diagnosed in a message and ends the wizard, and the pass must not take
// the page as verified. False then. "0777" is remembered for UndoCatalogChanges.
bool ChangeCatalogMode(CVerificationPage& page, const char* mode);

// This pass created the catalog directory in record's FtpAbsolutePathToWebRoot.
void NoteCatalogCreated(const NetworkSettings& record);

// The pass finished: what it changed stays.
void KeepCatalogChanges();

// At the end of a pass that did not finish (failed or cancelled): removes the catalog
// directories it created and sets those it made writable for everybody back to 0755.
// Quiet; best effort. A pass that finished only forgets its changes.
void UndoCatalogChanges();

}  // namespace kor::netwizard
