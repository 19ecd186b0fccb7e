// The comparison tool's output as the merge reads it: lines cut by NextOutputLine,
// commands read by ParseDiffCommand, and the records applied to three small files
// by the linking and merging steps, exactly as an upgrade item proposes a merge.
// Whatever the tool prints, nothing may be read or written outside the files.
//
// Input: three bytes giving the line counts of the user's, the original and the new
// file (0 to 15 each), then the outputs of the three comparisons (user/original,
// original/new, new/user) separated by NUL bytes.
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzzutil.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/merge/templateupgrade.h"

using namespace kor::upgrader;

namespace {

std::unique_ptr<CTemplateFile> MakeFile(int role, int lines, char tag) {
    auto file = std::make_unique<CTemplateFile>(role);
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::string(1, tag) + std::to_string(i) + "\n";
    file->m_nLines = CTemplateFile::SplitLines(file->m_chunks, text);
    file->m_nFormat = kFormatPlain;
    for (auto& c : file->m_chunks) c->m_nState = kRoleOld | kRoleUser | kRoleNew;
    return file;
}

DiffList Read(std::string_view output) {
    DiffList list;
    size_t pos = 0;
    std::string_view line;
    while (NextOutputLine(output, pos, line))
        if (std::optional<DiffRecord> r = ParseDiffCommand(line)) list.push_back(*r);
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const bool quiet = (kor::fuzz::SilenceMessageBoxes(), true);
    (void)quiet;
    const auto parts = kor::fuzz::Split(data + 3, size - 3, '\0', 3);
    CTemplateUpgrade item;
    item.m_pUserFile = MakeFile(kRoleUser, data[0] % 16, 'u');
    item.m_pOldFile = MakeFile(kRoleOld, data[1] % 16, 'o');
    item.m_pNewFile = MakeFile(kRoleNew, data[2] % 16, 'n');
    item.m_pUpgradedFile = std::make_unique<CTemplateFile>(kRoleUpgraded);
    item.m_pUpgradedFile->m_nFormat = kFormatPlain;
    item.m_diffUserOld = Read(parts[0]);
    item.m_diffOldNew = Read(parts[1]);
    item.m_diffNewUser = Read(parts[2]);
    // Files the tool found equal are settled by copying; only differing ones merge.
    if (item.m_diffUserOld.empty() || item.m_diffOldNew.empty() || item.m_diffNewUser.empty()) return 0;

    bool ok = item.LinkChunks();
    ok = item.BuildMerge() && ok;
    item.CheckConflicts();
    std::string merged;
    item.m_pUpgradedFile->GetText(merged, kTextForSite);
    (void)ok;
    return 0;
}
