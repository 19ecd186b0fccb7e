// The names of the wizard's test files as the host installs them in its data
// directory, and the fixed texts their answers are judged by.
#pragma once

namespace kor::netwizard {

inline constexpr const char* kBasicCgiTestScript = "KorvaneBasicCgiTest.pl";
inline constexpr const char* kSimpleScript = "KorvaneSimple.pl";
inline constexpr const char* kPerlVersionScript = "KorvanePerlVersion.pl";
inline constexpr const char* kPostScript = "KorvanePost.pl";
inline constexpr const char* kPerlPackageScript = "KorvanePerlPackage.pl";
inline constexpr const char* kGetsScript = "KorvaneGets.pl";
inline constexpr const char* kHttpTestScript = "KorvaneHttpTest.pl";
inline constexpr const char* kSearchScript = "KorvaneSearchScript.sh";
inline constexpr const char* kCgiPathScript = "KorvaneCgiPath.pl";
inline constexpr const char* kStorlaneSearchScript = "KorvaneStorlaneSearch.pl";
inline constexpr const char* kDirectoryScript = "KorvaneDirectory.pl";
inline constexpr const char* kMailTestScript = "KorvaneMailTest.pl";
// The mail test's modules, in the data directory's "Original" sub-folder.
inline constexpr const char* kSmtpAuthModule = ".\\Original\\KorvaneSMTPAuth.pm";
inline constexpr const char* kDigestModule = ".\\Original\\DigestPerlMD5.pm";
// Applet files of the FTP paths page (binary, presence only).
inline constexpr const char* kAppletClassFile = "KorvaneTestApplet.class";
inline constexpr const char* kAppletZipFile = "KorvaneTestApplet.zip";
inline constexpr const char* kAppletCabFile = "KorvaneTestApplet.cab";
// The page that the CGI path script leaves in the catalog directory.
inline constexpr const char* kCgiTestSamplePage = "KorvaneCgiTestSample.html";

// The page that the FTP directories page leaves in the web root, and its text: the
// CGI-BIN address page fetches it through the CGI host.
inline constexpr const char* kWebSiteTestPage = "KorvaneWebSiteTest.html";
inline constexpr const char* kWebSiteTestPageText = "<HTML><BODY>This is a test page from Korvane Storlane.</BODY></HTML>";

// The version every script carries.
inline constexpr int kTestScriptVersion = 1;

}  // namespace kor::netwizard
