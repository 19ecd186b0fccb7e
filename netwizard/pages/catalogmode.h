// The catalog directory's mode, set over FTP by the pages that need the shop's scripts
// (or the FTP account) to write there.
#pragma once

namespace kor::netwizard {

class CVerificationPage;

// Sets the mode of the catalog directory in the web root with SITE CHMOD. A refusal
// that does no harm (a Windows server, the mode there already) counts as done; one
// that matters is diagnosed in a message and ends the wizard, and the pass must not
// take the page as verified. False then.
bool ChangeCatalogMode(CVerificationPage& page, const char* mode);

}  // namespace kor::netwizard
