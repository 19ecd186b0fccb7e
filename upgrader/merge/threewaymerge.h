// The three-way merge over the original theme: what each version changed against
// the original (hunks), and the stretches of the merged file those changes decide.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// One change of a version against the original: original chunks [o0, o1) became
// the version's chunks [s0, s1) (0-based, end exclusive; either may be empty).
struct Hunk {
    int o0 = 0, o1 = 0, s0 = 0, s1 = 0;
    bool operator==(const Hunk&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Hunk& h);

// Two texts are the same when their bytes are, line ends aside (CR LF, CR and LF
// inside them count as one and the same line break).
bool SameTextLineEndsAside(std::string_view a, std::string_view b);
// `text` with every line break in it (CR LF, CR or LF) written as `eol`.
std::string WithLineEnds(std::string_view text, const std::string& eol);
// A chunk of a theme taken into a merge: its line breaks, inside it and after it,
// become `eol` (the merge takes the user file's line-end style throughout).
void TakeLineEnds(CTemplateChunk& c, const std::string& eol);
// Two chunks are the same when their texts are (line ends aside) and both or
// neither end a line.
bool SameChunk(const CTemplateChunk& a, const CTemplateChunk& b);
// Chunks a[a0, a1) and b[b0, b1) are the same one by one.
bool SameChunks(const ChunkList& a, int a0, int a1, const ChunkList& b, int b0, int b1);

// The changes of `version` against `original`, read from the comparison of the two
// (original on the left when `originalLeft`), in order. The comparison only aligns:
// aligned chunks whose bytes differ (a case-only edit compared with "ignore case")
// are a change as well. Hunks that touch are joined, so that between two hunks at
// least one chunk is the same in both files. Fails when the records do not fit the
// two files.
Result<std::vector<Hunk>> VersionHunks(const DiffList& list, bool originalLeft, const ChunkList& original,
                                       const ChunkList& version);

// A stretch of the merge: original chunks [o0, o1), the user's [u0, u1) and the new
// theme's [n0, n1).
struct MergeRegion {
    enum Kind {
        kUnchanged,  // neither side changed it
        kUser,       // only the user changed it
        kTheme,      // only the new theme changed it
        kBoth,       // both changed it the same way
        kConflict,   // both changed it differently
    };
    Kind kind = kUnchanged;
    int o0 = 0, o1 = 0, u0 = 0, u1 = 0, n0 = 0, n1 = 0;
    bool operator==(const MergeRegion&) const = default;
};
std::ostream& operator<<(std::ostream& os, const MergeRegion& r);

// Splits the original (nOriginal chunks) into the stretches of the merge, in order.
// A hunk is taken alone unless it overlaps a hunk of the other side, or one of the
// two is an insertion at the other's edge or at the same place (where it goes is
// then not decidable); such hunks form one region, kBoth when both sides hold the
// same chunks there, else kConflict. Changes that merely touch (a tag's attribute
// on one side, the text after it on the other) are taken both.
std::vector<MergeRegion> MergeRegions(const std::vector<Hunk>& user, const std::vector<Hunk>& theme, int nOriginal,
                                      const ChunkList& userChunks, const ChunkList& themeChunks);

// A run of one version's chunks that a region puts into the proposed merge:
// chunks [first, end) of the user's file (`fromUser`) or of the new theme, in `state`.
// A re-indented piece is one chunk whose leading blanks and tabs become `indent`
// (a line the new theme only re-indented takes the theme's indentation); when that
// leaves the chunk empty (a line's indentation the theme took away) nothing is
// written for it.
struct MergePiece {
    MergePiece() = default;
    MergePiece(bool u, int f, int e, int s) : fromUser(u), first(f), end(e), state(s) {}
    bool fromUser = false;
    int first = 0, end = 0;
    int state = kStateStandard;
    bool reindent = false;
    std::string indent;
    bool operator==(const MergePiece&) const = default;
};
// The chunk a re-indented piece writes: `c`'s text with its leading blanks and tabs
// replaced by `indent`.
std::string ReindentedText(std::string_view text, std::string_view indent);
// What a region puts into the proposed merge, in order: the user's chunks where
// the user's version stands (unchanged, only the user's change, both alike), the
// theme's where the theme's does, the theme's as Deleted where only the user
// deleted, and for a conflict the user's chunks and then the theme's, all Conflict.
std::vector<MergePiece> MergePieces(const MergeRegion& r);

// A conflict of a proposed merge: the merged chunks [first, first + userCount) are
// the user's chunks [userFirst, userFirst + userCount) and the next themeCount the
// new theme's [themeFirst, themeFirst + themeCount), all in the Conflict state, in
// place of the original theme's chunks [originalFirst, originalEnd) (an empty range:
// both inserted at the same place).
struct MergeConflict {
    int first = 0;
    int userCount = 0;
    int themeCount = 0;
    int originalFirst = 0;
    int originalEnd = 0;
    int userFirst = 0;
    int themeFirst = 0;
    bool operator==(const MergeConflict&) const = default;
};
// The conflicts of the merge that `regions` propose, in order.
std::vector<MergeConflict> MergeConflicts(const std::vector<MergeRegion>& regions);

// A file's chunks as the merge aligns them. A unit is one chunk, or a line's
// indentation (a chunk of blanks and tabs of its own in markup) together with the
// chunk after it. Units are compared with the indentation at the start of a line
// aside, so that a line the new theme only re-indents stays the same line.
class MergeUnits {
public:
    explicit MergeUnits(const ChunkList& chunks);
    int Count() const { return static_cast<int>(m_start.size()) - 1; }
    // The unit's chunks [First, End); First(Count()) is the number of chunks.
    int First(int u) const { return m_start[static_cast<size_t>(u)]; }
    int End(int u) const { return m_start[static_cast<size_t>(u) + 1]; }
    // The unit's last chunk, which holds what the unit says.
    const CTemplateChunk& Body(int u) const { return *m_chunks[static_cast<size_t>(End(u) - 1)]; }
    // The unit is a line's first (whatever it is indented with).
    bool LineStart(int u) const { return First(u) == 0 || m_chunks[static_cast<size_t>(First(u) - 1)]->m_bEndOfLine; }
    bool EndsLine(int u) const { return Body(u).m_bEndOfLine; }
    // Unit u's indentation ("" unless it starts a line) and what follows it.
    std::string_view Indent(int u) const;
    std::string_view Text(int u) const;
    // Whether the indentation is a chunk of its own.
    bool IndentIsChunk(int u) const { return End(u) - First(u) == 2; }
    // Units u and v of two files say the same (bytes, line ends and indentation aside).
    static bool Same(const MergeUnits& a, int u, const MergeUnits& b, int v);

private:
    const ChunkList& m_chunks;
    std::vector<int> m_start;
};

// Pairs of matching units of two key sequences, in order: units whose key occurs
// once on each side are matched first (the longest run of them in the same order),
// then each stretch between two such pairs the same way, and a stretch with none by
// a shortest edit. Repeated markup is thus matched where its unique neighbours say.
std::vector<std::pair<int, int>> AlignUnits(std::span<const uint32_t> a, std::span<const uint32_t> b, uint32_t nKeys);

// The proposed merge of three versions, in chunks of the user's file and the new
// theme: what to write, its conflicts, and each version's changes against the
// original (in chunks, for the source files' state bits).
struct MergePlan {
    std::vector<MergePiece> pieces;
    std::vector<MergeConflict> conflicts;
    std::vector<Hunk> userHunks, themeHunks;
    // Regions the check after the merge turned into conflicts.
    int checkedConflicts = 0;
};
// Aligns both versions with the original (comparison options `nOptions`, indentation
// aside), takes each side's changes where the other did not change the same place,
// and then checks the result before calling a place clean: a user change must stay
// beside the same unique neighbours it has in the user's file, what either side
// deleted must not come back, and the tag balance must be what both sides made it.
// A place that fails becomes a conflict holding both sides; every conflict covers
// whole lines of all three versions, so that its user side is the user's text.
// `known`, when given, holds the comparison keys the comparison of the same three
// versions already made (chunk by chunk, original, user, theme, under the same
// options), so that the merge does not make them again; it may add keys to it.
struct VersionKeys {
    std::unique_ptr<ChunkKeys> keys;
    std::vector<uint32_t> chunks[3];
};
MergePlan PlanMerge(const ChunkList& original, const ChunkList& user, const ChunkList& theme, int nOptions,
                    VersionKeys* known = nullptr);

// The merge's own building blocks, shared by its two halves (threewaymerge.cpp:
// hunks, regions and units; mergeplan.cpp: alignment, the check and the plan).
// Not for callers of the merge.
namespace detail {

inline bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Length of the line break at s[i] (CR LF counts as one).
inline size_t BreakLength(std::string_view s, size_t i) { return (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1; }

inline int Size(const ChunkList& list) { return static_cast<int>(list.size()); }

// A record as two half-open ranges: left [l0, l1) became right [r0, r1).
inline bool ToRanges(const DiffRecord& r, int& l0, int& l1, int& r0, int& r1) {
    switch (r.nType) {
    case DiffRecord::kAdd:
        l0 = l1 = r.nLeftFirst + 1;
        r0 = r.nRightFirst;
        r1 = r.nRightLast + 1;
        return true;
    case DiffRecord::kDelete:
        l0 = r.nLeftFirst;
        l1 = r.nLeftLast + 1;
        r0 = r1 = r.nRightFirst + 1;
        return true;
    case DiffRecord::kChange:
        l0 = r.nLeftFirst;
        l1 = r.nLeftLast + 1;
        r0 = r.nRightFirst;
        r1 = r.nRightLast + 1;
        return true;
    default:
        return false;
    }
}

// Appends a hunk, joining it to the previous one when they touch.
inline void AddHunk(std::vector<Hunk>& out, const Hunk& h) {
    if (!out.empty() && out.back().o1 == h.o0 && out.back().s1 == h.s0) {
        out.back().o1 = h.o1;
        out.back().s1 = h.s1;
    } else {
        out.push_back(h);
    }
}

// A file seen as a sequence the hunks are made of: its chunks one by one.
struct ChunkView {
    const ChunkList& f;
    int Size() const { return static_cast<int>(f.size()); }
    bool LineStart(int i) const { return i == 0 || i == Size() || f[static_cast<size_t>(i - 1)]->m_bEndOfLine; }
    bool EndsLine(int i) const { return f[static_cast<size_t>(i)]->m_bEndOfLine; }
    bool Same(int i, const ChunkView& o, int j) const {
        return SameChunk(*f[static_cast<size_t>(i)], *o.f[static_cast<size_t>(j)]);
    }
};

// ... or its units (a line's indentation with the chunk after it).
struct UnitView {
    const MergeUnits& u;
    int Size() const { return u.Count(); }
    bool LineStart(int i) const { return i == Size() || u.LineStart(i); }
    bool EndsLine(int i) const { return u.EndsLine(i); }
    bool Same(int i, const UnitView& o, int j) const { return MergeUnits::Same(u, i, o.u, j); }
};

// Whether items [first, end) of a file make whole lines.
template <class View>
bool WholeLines(const View& f, int first, int end) {
    return f.LineStart(first) && f.EndsLine(end - 1);
}

// A pure insertion or deletion between equal chunks can sit in several places
// ("<p>2</p>" deleted from between two paragraphs is also "2</p><p>"): the
// comparison picks one. Unless it makes whole lines already, moves it to the lowest
// place where it does, so that it stays with its element; where there is none it
// stays where it is.
template <class View>
void SlideToLines(std::vector<Hunk>& hunks, size_t k, const View& original, const View& version) {
    Hunk& h = hunks[k];
    const bool deletion = h.s0 == h.s1;
    if (deletion == (h.o0 == h.o1))
        return;  // a change, or nothing
    const View& f = deletion ? original : version;
    const int a = deletion ? h.o0 : h.s0, b = deletion ? h.o1 : h.s1;
    if (WholeLines(f, a, b))
        return;
    const int low = k == 0 ? 0 : (deletion ? hunks[k - 1].o1 : hunks[k - 1].s1);
    const int high = k + 1 == hunks.size() ? f.Size() : (deletion ? hunks[k + 1].o0 : hunks[k + 1].s0);
    const auto same = [&](int i, int j) { return f.Same(i, f, j); };
    int up = 0, down = 0;
    while (a - up - 1 >= low && same(a - up - 1, b - up - 1))
        ++up;
    while (b + down < high && same(a + down, b + down))
        ++down;
    for (int d = down; d >= -up; --d) {
        if (WholeLines(f, a + d, b + d)) {
            h.o0 += d;
            h.o1 += d;
            h.s0 += d;
            h.s1 += d;
            return;
        }
    }
}

// The hunks of a version from the stretches its alignment with the original left
// unmatched (`records`, in order): each insertion or deletion moved to whole lines
// where it can go, then aligned items that still differ added as changes, hunks
// that touch joined.
template <class View>
std::vector<Hunk> FinishHunks(std::vector<Hunk> records, const View& original, const View& version) {
    for (size_t k = 0; k < records.size(); ++k)
        SlideToLines(records, k, original, version);
    std::vector<Hunk> out;
    int o = 0, v = 0;
    // Aligned items up to original index `end`: a pair whose bytes differ is a change.
    const auto aligned = [&](int end) {
        for (; o < end; ++o, ++v)
            if (!original.Same(o, version, v))
                AddHunk(out, Hunk{o, o + 1, v, v + 1});
    };
    for (const Hunk& h : records) {
        aligned(h.o0);
        AddHunk(out, h);
        o = h.o1;
        v = h.s1;
    }
    aligned(original.Size());
    return out;
}

// Hunk h and the region [r0, r1) cannot be taken apart: they overlap, or one is an
// insertion at the other's edge or inside it.
inline bool Collide(int r0, int r1, const Hunk& h) {
    if (r0 == r1 || h.o0 == h.o1)
        return h.o0 <= r1 && r0 <= h.o1;
    return std::max(r0, h.o0) < std::min(r1, h.o1);
}

// MergeRegions with `sameSides(u0, u1, n0, n1)` saying whether both sides hold the
// same there, and `separable(h, fromUser)` whether insertion h (of the user's side
// or the theme's) may stand at the edge of the other side's change without a
// conflict (whole lines inserted between whole lines: where it goes is clear).
template <class SameSides, class Separable>
std::vector<MergeRegion> BuildRegions(const std::vector<Hunk>& user, const std::vector<Hunk>& theme, int nOriginal,
                                      const SameSides& sameSides, const Separable& separable) {
    std::vector<MergeRegion> out;
    size_t iu = 0, in = 0;
    int o = 0;           // original chunks before `o` are placed
    int du = 0, dn = 0;  // version index minus original index after the hunks taken so far
    const auto unchangedTo = [&](int end) {
        if (end > o)
            out.push_back({MergeRegion::kUnchanged, o, end, o + du, end + du, o + dn, end + dn});
    };
    bool regionSeparable = false;  // the region is insertions that may stand beside a change
    const auto collides = [&](int r0, int r1, const Hunk& h, bool fromUser) {
        const bool insertion = h.o0 == h.o1;
        if (insertion == (r0 == r1))
            return Collide(r0, r1, h);
        // One is an insertion at x, the other a change of [a, b).
        const int x = insertion ? h.o0 : r0, a = insertion ? r0 : h.o0, b = insertion ? r1 : h.o1;
        if (x != a && x != b)
            return a < x && x < b;
        return !(insertion ? separable(h, fromUser) : regionSeparable);
    };
    // Takes every hunk of one side that collides with the region; true when any did.
    const auto absorb = [&](const std::vector<Hunk>& hunks, bool fromUser, size_t& i, int r0, int& r1, int& delta) {
        bool took = false;
        for (; i < hunks.size() && collides(r0, r1, hunks[i], fromUser); ++i) {
            r1 = std::max(r1, hunks[i].o1);
            delta += (hunks[i].s1 - hunks[i].s0) - (hunks[i].o1 - hunks[i].o0);
            took = true;
        }
        return took;
    };
    while (iu < user.size() || in < theme.size()) {
        // At one place an insertion comes before a change (it is taken apart only
        // when it stands before it).
        bool userFirst = in == theme.size() || (iu < user.size() && user[iu].o0 <= theme[in].o0);
        if (iu < user.size() && in < theme.size() && user[iu].o0 == theme[in].o0 &&
            (user[iu].o0 == user[iu].o1) != (theme[in].o0 == theme[in].o1))
            userFirst = user[iu].o0 == user[iu].o1;
        const Hunk& first = userFirst ? user[iu] : theme[in];
        // Hunks are in order, so nothing left starts before the first one.
        const int r0 = first.o0;
        int r1 = first.o1;
        unchangedTo(r0);
        const int u0 = r0 + du, n0 = r0 + dn;
        regionSeparable = first.o0 == first.o1 && separable(first, userFirst);
        bool anyUser = false, anyTheme = false;
        for (bool grew = true; grew;) {
            const bool u = absorb(user, true, iu, r0, r1, du);
            const bool t = absorb(theme, false, in, r0, r1, dn);
            anyUser |= u;
            anyTheme |= t;
            grew = u || t;
        }
    MergeRegion region{MergeRegion::kUser, r0, r1, u0, r1 + du, n0, r1 + dn};
        if (anyUser && anyTheme)
            region.kind = sameSides(region.u0, region.u1, region.n0, region.n1)
                              ? MergeRegion::kBoth
                              : MergeRegion::kConflict;
        else if (anyTheme)
            region.kind = MergeRegion::kTheme;
        out.push_back(region);
        o = r1;
    }
    unchangedTo(nOriginal);
    return out;
}

}  // namespace detail

}  // namespace kor::upgrader
