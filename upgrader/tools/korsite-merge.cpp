// korsite-merge: runs one upgrade item on three files, without the host's database,
// and prints the upgraded text (or its chunks with their states).
//
//   korsite-merge [--options N] [--states] ORIGINAL USER NEW [-o OUT]
//
// Conflicts are written as `git merge-file --diff3` writes them, labelled with the
// file names given: <<<<<<< USER, the user's lines, ||||||| ORIGINAL, the original
// lines, =======, the new theme's lines, >>>>>>> NEW.
//
// Exit status: 0 settled or merged without conflict, 1 merged with a conflict,
// 2 the item failed (or bad usage).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/engine/conflictmarkers.h"
#include "upgrader/engine/templateupgrade.h"

using namespace kor::upgrader;

namespace {

constexpr int kExitClean = 0, kExitConflict = 1, kExitFailed = 2;

struct Args {
    int options = kDefaultDiffOptions;
    bool states = false;
    std::string original, user, fresh, out;
};

int Usage(const std::string& why) {
    std::cerr << "korsite-merge: " << why << "\n"
              << "usage: korsite-merge [--options N] [--states] ORIGINAL USER NEW [-o OUT]\n";
    return kExitFailed;
}

bool ParseArgs(int argc, char** argv, Args& a, std::string& why) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--states") {
            a.states = true;
        } else if (arg == "--options" || arg == "-o") {
            if (i + 1 >= argc) {
                why = arg + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (arg == "-o") {
                a.out = value;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0 || n > 15) {
                why = "--options takes a number from 0 to 15";
                return false;
            }
            a.options = static_cast<int>(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            why = "unknown option " + arg;
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 3) {
        why = "expected three files: ORIGINAL USER NEW";
        return false;
    }
    a.original = files[0];
    a.user = files[1];
    a.fresh = files[2];
    return true;
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string StatesText(const CTemplateFile& f) {
    std::string out;
    for (const auto& c : f.m_chunks)
        out += std::to_string(c->m_nState) + "\t" + Escaped(c->m_strText) + "\n";
    return out;
}

bool Emit(const std::string& text, const std::string& out) {
    if (out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    if (kor::Status s = kor::fs::WriteFileAtomic(out, text); !s) {
        std::cerr << "korsite-merge: cannot write " << out << ": " << s.error().message << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::string why;
    if (!ParseArgs(argc, argv, a, why))
        return Usage(why);

    // The item settles by copying into the upgraded path: a private folder, under
    // the user file's name so that its format (markup or plain) is the same.
    std::unique_ptr<kor::fs::TempDir> work;
    try {
        work = std::make_unique<kor::fs::TempDir>("korsite-merge");
    } catch (const std::exception& e) {
        std::cerr << "korsite-merge: " << e.what() << "\n";
        return kExitFailed;
    }
    const std::string upgraded = kor::path::Join(work->path(), kor::path::FileName(a.user));

    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });  // no database here
    g_nUserChoice = kChoiceReview;  // the question is answered Yes
    CTemplateUpgrade item;
    item.m_nDiffOptions = a.options;
    const bool ok = item.Init(-1, a.user, a.original, upgraded, a.fresh);
    const std::string lastLine = item.m_log.empty() ? std::string() : item.m_log.back();
    std::cerr << "status " << item.m_nStatus << ": " << lastLine << "\n";
    if (!ok) {
        std::cerr << "korsite-merge: the file cannot be upgraded: " << item.LastError() << "\n";
        return kExitFailed;
    }

    std::string text;
    if (a.states)
        text = StatesText(*item.m_pUpgradedFile);
    else if (item.m_nStatus == kStatusAwaitingApproval && !item.m_conflicts.empty())
        text = MarkedMergeText(item, {a.user, a.original, a.fresh});
    else if (item.m_nStatus == kStatusAwaitingApproval)
        item.m_pUpgradedFile->GetText(text, kTextForSite);
    else if (kor::Result<std::string> bytes = kor::fs::ReadFile(upgraded); bytes)
        text = *bytes;
    else {
        std::cerr << "korsite-merge: cannot read the settled file: " << bytes.error().message << "\n";
        return kExitFailed;
    }
    if (!Emit(text, a.out))
        return kExitFailed;
    return lastLine == kMsgConflicts ? kExitConflict : kExitClean;
}
