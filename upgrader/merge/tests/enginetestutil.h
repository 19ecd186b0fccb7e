// Helpers of the engine tests: files in a private folder, recorded status writes.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader::test {

// A scratch folder with helpers to write and read files in it.
class Scratch {
public:
    Scratch() : m_dir("korsite-test") {}
    std::string Path(const std::string& name) const { return path::Join(m_dir.path(), name); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = Path(name);
        if (!fs::WriteFileAtomic(p, bytes))
            throw std::runtime_error("cannot write " + p);
        return p;
    }
    std::string Read(const std::string& name) const {
        Result<std::string> r = fs::ReadFile(Path(name));
        return r ? *r : std::string("<unreadable>");
    }
    bool Exists(const std::string& name) const { return fs::Exists(Path(name)); }

private:
    fs::TempDir m_dir;
};

// Records the status writes of upgrade items for the life of the object.
class StatusRecorder {
public:
    StatusRecorder() {
        CTemplateUpgrade::SetStatusWriter([this](long id, long status) {
            writes.emplace_back(id, status);
            return true;
        });
    }
    ~StatusRecorder() { CTemplateUpgrade::SetStatusWriter([](long, long) { return false; }); }
    std::vector<std::pair<long, long>> writes;
};

// Scripted answers for the message boxes of one test; the log goes to `logPath`.
inline void ScriptAnswers(const std::string& answers, const std::string& logPath) {
    setenv("KOR_UI_ANSWERS", answers.c_str(), 1);
    setenv("KOR_UI_LOG", logPath.c_str(), 1);
}

// The chunks of a list as "state:text" lines, for readable failures.
inline std::string Describe(const ChunkList& list) {
    std::string out;
    for (const auto& c : list) {
        out += std::to_string(c->m_nState) + ":";
        for (char ch : c->m_strText)
            out += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
        out += c->m_bEndOfLine ? "$\n" : "|\n";
    }
    return out;
}

}  // namespace kor::upgrader::test
