// The merge's building blocks: a version's hunks read from comparison records that
// may not fit the files, and the regions that the two sides' hunks make.
#include <gtest/gtest.h>

#include <sstream>

#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {
namespace {

// Splits text into chunks the same way CTemplateFile splits files.
ChunkList Lines(const std::string& text) {
    ChunkList list;
    CTemplateFile::SplitLines(list, text);
    return list;
}

// Prints one element per line through operator<<, so whole vectors compare as text and a mismatch
// shows readably.
template <class T>
std::string Show(const std::vector<T>& v) {
    std::ostringstream os;
    for (const T& x : v)
        os << x << '\n';
    return os.str();
}

// Each row's records are checked against two copies of the same three-line file, and every row
// must yield an error. On an unexpected success, the hunks it produced are printed.
TEST(VersionHunks, RecordsThatDoNotFitTheFilesAreRefused) {
    const ChunkList abc = Lines("a\nb\nc\n");
    struct Row {
        const char* name;
        DiffList records;
    } rows[] = {
        {"a range past the end", {{DiffRecord::kChange, 2, 3, 2, 2}}},
        {"records out of order", {{DiffRecord::kChange, 2, 2, 2, 2}, {DiffRecord::kChange, 0, 0, 0, 0}}},
        {"aligned stretches of different lengths", {{DiffRecord::kAdd, 0, 0, 1, 1}}},
        {"an unknown record type", {{7, 0, 0, 0, 0}}},
    };
    for (const Row& r : rows) {
        const Result<std::vector<Hunk>> h = VersionHunks(r.records, true, abc, abc);
        EXPECT_FALSE(h) << r.name << "\n" << (h ? Show(*h) : "");
    }
}

// In these rows, the six numbers of a region read as original, user and theme ranges. For example,
// {kBoth, 2, 2, 2, 3, 2, 3} is an empty original range at 2 with one line inserted on each side.
TEST(MergeRegions, WhatCollides) {
    const ChunkList orig = Lines("0\n1\n2\n3\n4\n");
    const ChunkList withX = Lines("0\n1\nX\n2\n3\n4\n");
    const ChunkList withY = Lines("0\n1\nY\n2\n3\n4\n");
    const ChunkList changed = Lines("0\nB\nC\n3\n4\n");
    using R = MergeRegion;
    struct Row {
        const char* name;
        std::vector<Hunk> user, theme;
        const ChunkList &userChunks, &themeChunks;
        std::vector<R> regions;
    } rows[] = {
        {"changes that touch are both taken", {{1, 2, 1, 2}}, {{2, 3, 2, 3}}, changed, changed,
         {{R::kUnchanged, 0, 1, 0, 1, 0, 1}, {R::kUser, 1, 2, 1, 2, 1, 2}, {R::kTheme, 2, 3, 2, 3, 2, 3},
          {R::kUnchanged, 3, 5, 3, 5, 3, 5}}},
        {"an insertion at the edge of a change is a conflict", {{2, 2, 2, 3}}, {{1, 2, 1, 2}}, withX, changed,
         {{R::kUnchanged, 0, 1, 0, 1, 0, 1}, {R::kConflict, 1, 2, 1, 3, 1, 2}, {R::kUnchanged, 2, 5, 3, 6, 2, 5}}},
        {"the same insertion at one place is taken once", {{2, 2, 2, 3}}, {{2, 2, 2, 3}}, withX, withX,
         {{R::kUnchanged, 0, 2, 0, 2, 0, 2}, {R::kBoth, 2, 2, 2, 3, 2, 3}, {R::kUnchanged, 2, 5, 3, 6, 3, 6}}},
        {"different insertions at one place are a conflict", {{2, 2, 2, 3}}, {{2, 2, 2, 3}}, withX, withY,
         {{R::kUnchanged, 0, 2, 0, 2, 0, 2}, {R::kConflict, 2, 2, 2, 3, 2, 3}, {R::kUnchanged, 2, 5, 3, 6, 3, 6}}},
        {"overlapping changes are one conflict; a change touching it stays apart", {{1, 3, 1, 3}, {4, 5, 4, 5}},
         {{2, 4, 2, 4}}, changed, orig,
         {{R::kUnchanged, 0, 1, 0, 1, 0, 1}, {R::kConflict, 1, 4, 1, 4, 1, 4}, {R::kUser, 4, 5, 4, 5, 4, 5}}},
    };
    for (const Row& r : rows) {
        // 5 is the original's length, so the last unchanged region runs to 5. In the final row a
        // user change already ends there, so no unchanged region follows it.
        const std::vector<MergeRegion> got = MergeRegions(r.user, r.theme, 5, r.userChunks, r.themeChunks);
        EXPECT_EQ(Show(got), Show(r.regions)) << r.name;
    }
}

}  // namespace
}  // namespace kor::upgrader
