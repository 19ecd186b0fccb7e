// Shared helpers of the probes' tests: the host's data folder in the build tree, a
// private data folder with hand-made test files, and canned answers.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netwizard/probes/probecontext.h"
#include "netwizard/probes/testfiles.h"
#include "platform/fileio.h"
#include "platform/paths.h"

namespace kor::netwizard::testing {

// The wizard-data folder that the build puts beside storlane-host.
inline std::string HostDataDirectory() {
    const char* bin = std::getenv("KOR_BIN_DIR");
    return path::Join(bin ? bin : ".", "../share/storlane/wizard-data");
}

inline std::string SourceDirectory() {
    const char* src = std::getenv("KOR_TEST_SOURCE_DIR");
    return src ? src : ".";
}

// The names in a folder, sorted ("." and ".." left out); none when it cannot be read.
inline std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A data folder of our own for the run (StartWizardRun); removed with the object.
class DataFolder {
public:
    DataFolder() : m_dir("kor-probes") { TestFileCache::StartWizardRun(m_dir.path()); }
    const std::string& path() const { return m_dir.path(); }
    // Writes a test file (the name may hold the ".\Original\" folder).
    std::string Put(const std::string& name, const std::string& text) {
        const std::string file = TestFilePath(name);
        (void)fs::MakeDirs(path::Parent(file));
        WriteText(file, text);
        return file;
    }

private:
    fs::TempDir m_dir;
};

// Calls f for every line of text (without its LF).
template <class F>
void ForEachLineOf(const std::string& text, F&& f) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) f(line);
}

// An answer as RequestScript would have delivered it.
inline ScriptAnswer Answer(int status, std::string body, std::string reason = "OK") {
    ScriptAnswer a;
    a.arrived = true;
    a.status = status;
    a.statusText = std::move(reason);
    a.body = std::move(body);
    return a;
}

}  // namespace kor::netwizard::testing
