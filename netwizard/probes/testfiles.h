// The wizard's test files: where they are, reading them, and the once-per-run check
// of their presence and version.
//
// The files live in the data directory that the host gives the library. A wizard
// run records that directory when its sheet is built (StartWizardRun), and every
// read in that run uses it. File names may name the "Original" sub-folder with
// either separator (".\Original\KorvaneSMTPAuth.pm"); they are joined with the
// native separator and matched exactly (case included).
#pragma once

#include <set>
#include <string>

namespace kor::netwizard {

enum class TestFileMode {
    Text,    // scripts and modules: CR LF pairs are read as LF
    Binary,  // the applet files: bytes as they are
};

// The names (as given to CheckTestFile) that passed the check in this wizard run.
class TestFileCache {
public:
    // Empties the cache and records the data directory for this run. The wizard
    // sheet calls it when it is built. Until it is first called, the library's
    // DataDirectory setting is used.
    static void StartWizardRun(const std::string& dataDirectory);
    // The data directory of the current run.
    static std::string DataDirectory();

    static bool Contains(const std::string& fileName);
    static void Add(const std::string& fileName);

private:
    static TestFileCache& Instance();
    std::set<std::string> m_names;
    std::string m_dataDirectory;
    bool m_started = false;
};

// The local path of a test file: the run's data directory joined with fileName.
std::string TestFilePath(const std::string& fileName);

// Reads a whole test file into buffer (text mode: CR LF read as LF). On failure,
// unless quiet, shows "Unable to locate the test file ..." for a missing file, or
// the file error and then "Error opening test file ..." for one that cannot be
// read; returns false with buffer unchanged. Reads as much as the file holds, also
// when it grows while being read.
bool ReadTestFile(bool quiet, const std::string& fileName, std::string& buffer, TestFileMode mode);

// True when the file was checked in this run already, or when it can be read and
// (text mode) its "ScriptVersion: " line names expectedVersion; then it joins the
// cache. A wrong version shows (unless quiet) "The wizard expected NAME to be
// version N, but the script is version M.  " and gives false; so does a missing
// version line (version 0). Binary files are checked for presence only.
bool CheckTestFile(bool quiet, const std::string& fileName, TestFileMode mode, int expectedVersion);

// The version a test file's text declares: the integer after the first
// "ScriptVersion: " (within 10 characters); 0 when there is none.
int ScriptVersionOf(const std::string& text);

}  // namespace kor::netwizard
