// Hunks of each version against the original, and the regions of the merge.
#include "upgrader/merge/threewaymerge.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <ostream>
#include <unordered_map>

#include "upgrader/merge/chunkdiff.h"

namespace kor::upgrader {

using namespace detail;

// Prints the original range and then the version range, both half-open, e.g. "o[3,5)->s[3,4)".
std::ostream& operator<<(std::ostream& os, const Hunk& h) {
    return os << "o[" << h.o0 << ',' << h.o1 << ")->s[" << h.s0 << ',' << h.s1 << ')';
}

std::ostream& operator<<(std::ostream& os, const MergeRegion& r) {
    // kNames is indexed by the Kind value, so its order must follow the enum's, from kUnchanged to
    // kConflict.
    static const char* kNames[] = {"unchanged", "user", "theme", "both", "conflict"};
    return os << kNames[r.kind] << " o[" << r.o0 << ',' << r.o1 << ") u[" << r.u0 << ',' << r.u1 << ") n[" << r.n0
              << ',' << r.n1 << ')';
}

bool SameTextLineEndsAside(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // Each text keeps its own index, because a CR LF in one may face a lone LF or CR in the other.
    // Each break is skipped whole, e.g. "a\r\nb" against "a\nb": i runs 0,1,3,4 and j runs
    // 0,1,2,3, so both end together and the texts match.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool ba = IsBreak(a[i]), bb = IsBreak(b[j]);
        // A break facing any other byte means the texts differ.
        if (ba != bb)
            return false;
        if (ba) {
            i += BreakLength(a, i);
            j += BreakLength(b, j);
            continue;
        }
        if (a[i++] != b[j++])
            return false;
    }
    // Both texts must be used up, so "ab" against "abc" is false.
    return i == a.size() && j == b.size();
}

std::string WithLineEnds(std::string_view text, const std::string& eol) {
    std::string out;
    out.reserve(text.size());
    // The loop steps past a whole break at a time, so a CR LF becomes one eol and not two; every
    // other byte is copied as it is.
    for (size_t i = 0; i < text.size(); i += IsBreak(text[i]) ? BreakLength(text, i) : 1)
        out += IsBreak(text[i]) ? std::string_view(eol) : text.substr(i, 1);
    return out;
}

void TakeLineEnds(CTemplateChunk& c, const std::string& eol) {
    if (c.m_bEndOfLine)
        c.m_strEol = eol;
    // The text is rebuilt only when it holds a break.
    if (c.m_strText.find_first_of("\r\n") != std::string::npos)
        c.m_strText = WithLineEnds(c.m_strText, eol);
}

bool SameChunk(const CTemplateChunk& a, const CTemplateChunk& b) {
    return a.m_bEndOfLine == b.m_bEndOfLine && SameTextLineEndsAside(a.m_strText, b.m_strText);
}

bool SameChunks(const ChunkList& a, int a0, int a1, const ChunkList& b, int b0, int b1) {
    if (a1 - a0 != b1 - b0)
        return false;
    for (int k = 0; k < a1 - a0; ++k)
        if (!SameChunk(*a[static_cast<size_t>(a0 + k)], *b[static_cast<size_t>(b0 + k)]))
            return false;
    return true;
}

Result<std::vector<Hunk>> VersionHunks(const DiffList& list, bool originalLeft, const ChunkList& original,
                                       const ChunkList& version) {
    const auto misfit = [] {
        return Result<std::vector<Hunk>>::Fail("the comparison's output does not fit the files");
    };
    std::vector<Hunk> records;
    // Each record moves o and v past its ranges, so the gap before the next record must be the
    // same length on both sides.
    int o = 0, v = 0;  // the next aligned pair
    for (const DiffRecord& r : list) {
        int l0, l1, r0, r1;
        if (!ToRanges(r, l0, l1, r0, r1))
            return misfit();
        // The original's range goes first, whichever side of the comparison it came from.
        const Hunk h = originalLeft ? Hunk{l0, l1, r0, r1} : Hunk{r0, r1, l0, l1};
        // Rejects records out of order, reversed ranges, ranges past a file's end, and gaps of
        // unequal length, since each would break the pairing of the aligned chunks.
        if (h.o0 < o || h.s0 < v || h.o1 < h.o0 || h.s1 < h.s0 || h.o1 > Size(original) || h.s1 > Size(version) ||
            h.o0 - o != h.s0 - v)
            return misfit();
        // A record with both ranges empty adds no hunk but still moves o and v.
        if (h.o0 != h.o1 || h.s0 != h.s1)
            records.push_back(h);
        o = h.o1;
        v = h.s1;
    }
    // The stretch after the last record must also pair up one to one.
    if (Size(original) - o != Size(version) - v)
        return misfit();
    return FinishHunks(std::move(records), ChunkView{original}, ChunkView{version});
}

std::vector<MergeRegion> MergeRegions(const std::vector<Hunk>& user, const std::vector<Hunk>& theme, int nOriginal,
                                      const ChunkList& userChunks, const ChunkList& themeChunks) {
    // The separable predicate always answers false, so here an insertion at the edge of the other
    // side's change always joins that change in one region.
    return BuildRegions(
        user, theme, nOriginal,
        [&](int u0, int u1, int n0, int n1) { return SameChunks(userChunks, u0, u1, themeChunks, n0, n1); },
        [](const Hunk&, bool) { return false; });
}

std::vector<MergePiece> MergePieces(const MergeRegion& r) {
    switch (r.kind) {
    case MergeRegion::kUnchanged:  // the same in all three, line ends aside
        return {{true, r.u0, r.u1, kStateStandard}};
    case MergeRegion::kTheme:
        return {{false, r.n0, r.n1, kStateNewTheme}};
    case MergeRegion::kUser:
        if (r.u0 == r.u1)  // deleted by the user: shown, not written
            return {{false, r.n0, r.n1, kStateDeleted}};
        return {{true, r.u0, r.u1, kStateUserModified}};
    case MergeRegion::kBoth:
        return {{true, r.u0, r.u1, kStateUserModified}};
    case MergeRegion::kConflict:
        return {{true, r.u0, r.u1, kStateConflict}, {false, r.n0, r.n1, kStateConflict}};
    }
    return {};
}

std::vector<MergeConflict> MergeConflicts(const std::vector<MergeRegion>& regions) {
    std::vector<MergeConflict> out;
    // Every piece adds end - first, the Deleted ones included. For example, an unchanged region of
    // 4 chunks followed by a conflict gives that conflict first = 4.
    int at = 0;  // merged chunks the regions before this one give
    for (const MergeRegion& r : regions) {
        if (r.kind == MergeRegion::kConflict)
            out.push_back({at, r.u1 - r.u0, r.n1 - r.n0, r.o0, r.o1, r.u0, r.n0});
        for (const MergePiece& p : MergePieces(r))
            at += p.end - p.first;
    }
    return out;
}

// ------------------------------------------------------------------ units

namespace {

// Only space and tab are blanks; line breaks are not.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t LeadingBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i;
}

// A chunk that is a line's indentation only, with more of the line after it.
bool IsIndentChunk(const ChunkList& f, size_t i) {
    const CTemplateChunk& c = *f[i];
    // The chunk is not an indent chunk when it ends the line, is the last chunk, is empty, or
    // follows a chunk that does not end a line (so it does not start one). Index 0 always counts
    // as a line start.
    if (c.m_bEndOfLine || i + 1 >= f.size() || (i > 0 && !f[i - 1]->m_bEndOfLine) || c.m_strText.empty())
        return false;
    // The whole chunk must be blanks: "\t  " qualifies, "  x" does not.
    return LeadingBlanks(c.m_strText) == c.m_strText.size();
}

}  // namespace

std::string ReindentedText(std::string_view text, std::string_view indent) {
    // For example, "    <p>" with indent "\t" gives "\t<p>".
    std::string out(indent);
    out += text.substr(LeadingBlanks(text));
    return out;
}

MergeUnits::MergeUnits(const ChunkList& chunks) : m_chunks(chunks) {
    // There is one start per unit plus a closing entry equal to the chunk count, so End(Count() -
    // 1) is always valid.
    m_start.reserve(chunks.size() + 1);
    for (size_t i = 0; i < chunks.size(); ++i) {
        m_start.push_back(static_cast<int>(i));
        // Skipping i puts the chunk after the indentation into the same unit. That unit's start
        // stays at the indentation chunk.
        if (IsIndentChunk(chunks, i))
            ++i;
    }
    m_start.push_back(static_cast<int>(chunks.size()));
}

std::string_view MergeUnits::Indent(int u) const {
    // Only a unit that starts a line has an indentation.
    if (!LineStart(u))
        return {};
    const std::string_view first = m_chunks[static_cast<size_t>(First(u))]->m_strText;
    // A two-chunk unit's indentation is its whole first chunk; a one-chunk unit's indentation is
    // that chunk's leading blanks.
    return IndentIsChunk(u) ? first : first.substr(0, LeadingBlanks(first));
}

std::string_view MergeUnits::Text(int u) const {
    const std::string_view body = Body(u).m_strText;
    // Leading blanks are cut only from a one-chunk unit that starts a line. In a two-chunk unit,
    // the body's blanks are not indentation.
    return IndentIsChunk(u) || !LineStart(u) ? body : body.substr(LeadingBlanks(body));
}

bool MergeUnits::Same(const MergeUnits& a, int u, const MergeUnits& b, int v) {
    // The texts are compared without their indentation, so "  <p>" and "\t<p>" at line starts are
    // the same unit.
    return a.EndsLine(u) == b.EndsLine(v) && SameTextLineEndsAside(a.Text(u), b.Text(v));
}

}  // namespace kor::upgrader
