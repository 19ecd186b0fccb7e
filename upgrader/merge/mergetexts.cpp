// The three-way merge over byte strings: the same item as the upgrader's, over three
// files in a private folder, so that a merge here settles and merges as it would.
#include "upgrader/merge/mergetexts.h"

#include <exception>
#include <memory>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/merge/conflictmarkers.h"
#include "upgrader/merge/templateupgrade.h"
#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {

namespace {

// Merged chunks [first, end) as the merged file writes them.
std::string Written(const CTemplateFile& file, int first, int end) {
    std::string out;
    for (int i = first; i < end; ++i) {
        const CTemplateChunk& c = *file.At(i);
        out += c.m_strText;
        if (c.m_bEndOfLine)
            out += c.LineEnd();
    }
    return out;
}

// The original theme's chunks [first, end) with the merge's line breaks.
std::string WrittenOriginal(const CTemplateFile& file, int first, int end, const std::string& eol) {
    std::string out;
    for (int i = first; i < end; ++i) {
        const CTemplateChunk& c = *file.At(i);
        out += WithLineEnds(c.m_strText, eol);
        if (c.m_bEndOfLine)
            out += eol;
    }
    return out;
}

// The review question is answered Yes for the merge and given back afterwards.
class AnsweredYes {
public:
    AnsweredYes() : m_saved(g_nUserChoice) { g_nUserChoice = kChoiceReview; }
    ~AnsweredYes() { g_nUserChoice = m_saved; }
    AnsweredYes(const AnsweredYes&) = delete;
    AnsweredYes& operator=(const AnsweredYes&) = delete;

private:
    int m_saved;
};

}  // namespace

TextMerge MergeTexts(const TextVersions& v) {
    TextMerge m;
    std::unique_ptr<fs::TempDir> work;
    try {
        work = std::make_unique<fs::TempDir>("korsite-merge");
    } catch (const std::exception& e) {
        m.error = e.what();
        return m;
    }
    // The extension decides how the files are split.
    const std::string ext = v.markup ? ".html" : ".txt";
    const std::string original = path::Join(work->path(), "original" + ext);
    const std::string user = path::Join(work->path(), "user" + ext);
    const std::string theme = path::Join(work->path(), "theme" + ext);
    const std::string upgraded = path::Join(work->path(), "merged" + ext);
    const std::pair<const std::string*, std::string_view> inputs[] = {
        {&original, v.original}, {&user, v.user}, {&theme, v.theme}};
    for (const auto& [file, bytes] : inputs) {
        if (Status s = fs::WriteFileAtomic(*file, bytes); !s) {
            m.error = "cannot write '" + *file + "': " + s.error().message;
            return m;
        }
    }

    const AnsweredYes answered;
    CTemplateUpgrade item;
    item.m_nDiffOptions = v.options;
    item.m_bKeepProposal = false;
    if (!item.Init(-1, user, original, upgraded, theme)) {
        m.error = item.LastError();
        return m;
    }
    if (item.m_nStatus != kStatusAwaitingApproval) {
        // Settled by copying one version: its bytes.
        Result<std::string> bytes = fs::ReadFile(upgraded);
        if (!bytes) {
            m.error = bytes.error().message;
            return m;
        }
        m.text = std::move(*bytes);
        m.ok = true;
        return m;
    }
    m.clean = item.m_log.empty() || item.m_log.back() != kMsgConflicts;
    m.text = MarkedMergeText(item, {v.userLabel, v.originalLabel, v.themeLabel});
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    const std::string eol = item.MergeLineEnd();
    for (const MergeConflict& c : item.m_conflicts) {
        const int themeAt = c.first + c.userCount;
        m.conflicts.push_back({Written(merged, c.first, themeAt),
                               WrittenOriginal(*item.m_pOldFile, c.originalFirst, c.originalEnd, eol),
                               Written(merged, themeAt, themeAt + c.themeCount)});
    }
    m.ok = true;
    return m;
}

}  // namespace kor::upgrader
