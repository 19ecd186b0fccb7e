// Label lines of a conflict's sides.
#include "upgrader/ui/conflictlabels.h"

#include <algorithm>

namespace kor::upgrader::views {

// Maps a side to its label line; kNone and any value outside the enum fall through to an empty
// string, so a chunk outside a conflict never gets a label.
QString ConflictLabel(ConflictSide side) {
    switch (side) {
    case ConflictSide::kUser: return QStringLiteral("=== Conflict: your version ===");
    case ConflictSide::kTheme: return QStringLiteral("=== Conflict: the theme's version ===");
    case ConflictSide::kUnknown: return QStringLiteral("=== Conflict ===");
    case ConflictSide::kNone: break;
    }
    return QString();
}

QString ConflictEndLabel() { return QStringLiteral("=== End of conflict ==="); }

std::vector<ChunkLabels> LabelConflicts(const std::vector<LabelInput>& chunks) {
    const auto isConflict = [](const LabelInput& c) { return c.side != ConflictSide::kNone; };
    // Without any conflict chunk the result is empty rather than one blank entry per chunk, so
    // callers must check the size before indexing.
    if (std::none_of(chunks.begin(), chunks.end(), isConflict))
        return {};
    std::vector<ChunkLabels> out(chunks.size());
    bool atLineStart = true;  // the text so far ends a line
    const QChar nl('\n');
    for (size_t i = 0; i < chunks.size(); ++i) {
        const LabelInput& c = chunks[i];
        // A lead goes on the first chunk of each run of one side. For chunks none (text without a
        // line break) then user, the user chunk's lead starts with a line break because the none
        // chunk left a line open.
        if (isConflict(c) && (i == 0 || chunks[i - 1].side != c.side)) {
            out[i].lead = (atLineStart ? QString() : QString(nl)) + ConflictLabel(c.side) + nl;
            atLineStart = true;
        }
        // A chunk that shows nothing keeps the previous state, so an empty chunk adds or drops no
        // break.
        if (c.shows)
            atLineStart = c.endsLine;
        // The end label follows the last conflict chunk before a non-conflict chunk or the end,
        // whatever sides the run holds.
        if (isConflict(c) && (i + 1 == chunks.size() || !isConflict(chunks[i + 1]))) {
            out[i].trail = (atLineStart ? QString() : QString(nl)) + ConflictEndLabel() + nl;
            atLineStart = true;
        }
    }
    return out;
}

}  // namespace kor::upgrader::views
