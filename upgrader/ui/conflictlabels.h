// The label lines that set a conflict's two sides apart where the review shows or
// prints the merged file: each side starts on a line of its own under a label that
// says whose it is, and a last label closes the conflict. Labels are shown text
// only; they never reach the file's bytes.
#pragma once

#include <QString>
#include <vector>

namespace kor::upgrader::views {

// Whose side of a conflict a chunk is.
enum class ConflictSide { kNone, kUser, kTheme, kUnknown };

// What a review text shows before and after one chunk.
struct ChunkLabels {
    QString lead;   // before the chunk's text (ends with a line break)
    QString trail;  // after the chunk's text and its line break (ends with one)
};

// One chunk as the labelling needs it.
struct LabelInput {
    ConflictSide side = ConflictSide::kNone;
    bool shows = false;     // the chunk shows some text
    bool endsLine = false;  // what it shows ends with a line break
};

// The label line of a side ("=== your version ===", ...) and of the end.
QString ConflictLabel(ConflictSide side);
QString ConflictEndLabel();

// The labels of every chunk: a side that begins (a conflict chunk after a chunk of
// another side or none) gets its label as lead, after a line break when the text
// before it does not end a line; the last chunk of a conflict gets the end label as
// trail, likewise. Empty labels for the other chunks; the result has one entry per
// input, or is empty when no chunk is a conflict's.
std::vector<ChunkLabels> LabelConflicts(const std::vector<LabelInput>& chunks);

}  // namespace kor::upgrader::views
