// Hunks of each version against the original, and the regions of the merge.
#include "upgrader/merge/threewaymerge.h"

#include <algorithm>
#include <ostream>

namespace kor::upgrader {

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Length of the line break at s[i] (CR LF counts as one).
size_t BreakLength(std::string_view s, size_t i) { return (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1; }

int Size(const ChunkList& list) { return static_cast<int>(list.size()); }

// A record as two half-open ranges: left [l0, l1) became right [r0, r1).
bool ToRanges(const DiffRecord& r, int& l0, int& l1, int& r0, int& r1) {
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
void AddHunk(std::vector<Hunk>& out, const Hunk& h) {
    if (!out.empty() && out.back().o1 == h.o0 && out.back().s1 == h.s0) {
        out.back().o1 = h.o1;
        out.back().s1 = h.s1;
    } else {
        out.push_back(h);
    }
}

// Whether chunks [first, end) of a file make whole lines.
bool WholeLines(const ChunkList& f, int first, int end) {
    return (first == 0 || f[static_cast<size_t>(first - 1)]->m_bEndOfLine) && f[static_cast<size_t>(end - 1)]->m_bEndOfLine;
}

// A pure insertion or deletion between equal chunks can sit in several places
// ("<p>2</p>" deleted from between two paragraphs is also "2</p><p>"): the
// comparison picks one. Unless it makes whole lines already, moves it to the lowest
// place where it does, so that it stays with its element; where there is none it
// stays where it is.
void SlideToLines(std::vector<Hunk>& hunks, size_t k, const ChunkList& original, const ChunkList& version) {
    Hunk& h = hunks[k];
    const bool deletion = h.s0 == h.s1;
    if (deletion == (h.o0 == h.o1))
        return;  // a change, or nothing
    const ChunkList& f = deletion ? original : version;
    const int a = deletion ? h.o0 : h.s0, b = deletion ? h.o1 : h.s1;
    if (WholeLines(f, a, b))
        return;
    const int low = k == 0 ? 0 : (deletion ? hunks[k - 1].o1 : hunks[k - 1].s1);
    const int high = k + 1 == hunks.size() ? Size(f) : (deletion ? hunks[k + 1].o0 : hunks[k + 1].s0);
    const auto same = [&](int i, int j) { return SameChunk(*f[static_cast<size_t>(i)], *f[static_cast<size_t>(j)]); };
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

// Hunk h and the region [r0, r1) cannot be taken apart: they overlap, or one is an
// insertion at the other's edge or inside it.
bool Collide(int r0, int r1, const Hunk& h) {
    if (r0 == r1 || h.o0 == h.o1)
        return h.o0 <= r1 && r0 <= h.o1;
    return std::max(r0, h.o0) < std::min(r1, h.o1);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Hunk& h) {
    return os << "o[" << h.o0 << ',' << h.o1 << ")->s[" << h.s0 << ',' << h.s1 << ')';
}

std::ostream& operator<<(std::ostream& os, const MergeRegion& r) {
    static const char* kNames[] = {"unchanged", "user", "theme", "both", "conflict"};
    return os << kNames[r.kind] << " o[" << r.o0 << ',' << r.o1 << ") u[" << r.u0 << ',' << r.u1 << ") n[" << r.n0
              << ',' << r.n1 << ')';
}

bool SameTextLineEndsAside(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool ba = IsBreak(a[i]), bb = IsBreak(b[j]);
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
    return i == a.size() && j == b.size();
}

std::string WithLineEnds(std::string_view text, const std::string& eol) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i += IsBreak(text[i]) ? BreakLength(text, i) : 1)
        out += IsBreak(text[i]) ? std::string_view(eol) : text.substr(i, 1);
    return out;
}

void TakeLineEnds(CTemplateChunk& c, const std::string& eol) {
    if (c.m_bEndOfLine)
        c.m_strEol = eol;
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
    int o = 0, v = 0;  // the next aligned pair
    for (const DiffRecord& r : list) {
        int l0, l1, r0, r1;
        if (!ToRanges(r, l0, l1, r0, r1))
            return misfit();
        const Hunk h = originalLeft ? Hunk{l0, l1, r0, r1} : Hunk{r0, r1, l0, l1};
        if (h.o0 < o || h.s0 < v || h.o1 < h.o0 || h.s1 < h.s0 || h.o1 > Size(original) || h.s1 > Size(version) ||
            h.o0 - o != h.s0 - v)
            return misfit();
        if (h.o0 != h.o1 || h.s0 != h.s1)
            records.push_back(h);
        o = h.o1;
        v = h.s1;
    }
    if (Size(original) - o != Size(version) - v)
        return misfit();
    for (size_t k = 0; k < records.size(); ++k)
        SlideToLines(records, k, original, version);

    std::vector<Hunk> out;
    o = v = 0;
    // Aligned chunks up to original index `end`: a pair whose bytes differ is a change.
    const auto aligned = [&](int end) {
        for (; o < end; ++o, ++v)
            if (!SameChunk(*original[static_cast<size_t>(o)], *version[static_cast<size_t>(v)]))
                AddHunk(out, Hunk{o, o + 1, v, v + 1});
    };
    for (const Hunk& h : records) {
        aligned(h.o0);
        AddHunk(out, h);
        o = h.o1;
        v = h.s1;
    }
    aligned(Size(original));
    return out;
}

std::vector<MergeRegion> MergeRegions(const std::vector<Hunk>& user, const std::vector<Hunk>& theme, int nOriginal,
                                      const ChunkList& userChunks, const ChunkList& themeChunks) {
    std::vector<MergeRegion> out;
    size_t iu = 0, in = 0;
    int o = 0;           // original chunks before `o` are placed
    int du = 0, dn = 0;  // version index minus original index after the hunks taken so far
    const auto unchangedTo = [&](int end) {
        if (end > o)
            out.push_back({MergeRegion::kUnchanged, o, end, o + du, end + du, o + dn, end + dn});
    };
    // Takes every hunk of one side that collides with the region; true when any did.
    const auto absorb = [](const std::vector<Hunk>& hunks, size_t& i, int r0, int& r1, int& delta) {
        bool took = false;
        for (; i < hunks.size() && Collide(r0, r1, hunks[i]); ++i) {
            r1 = std::max(r1, hunks[i].o1);
            delta += (hunks[i].s1 - hunks[i].s0) - (hunks[i].o1 - hunks[i].o0);
            took = true;
        }
        return took;
    };
    while (iu < user.size() || in < theme.size()) {
        const bool userFirst = in == theme.size() || (iu < user.size() && user[iu].o0 <= theme[in].o0);
        const Hunk& first = userFirst ? user[iu] : theme[in];
        // Hunks are in order, so nothing left starts before the first one.
        const int r0 = first.o0;
        int r1 = first.o1;
        unchangedTo(r0);
        const int u0 = r0 + du, n0 = r0 + dn;
        bool anyUser = false, anyTheme = false;
        for (bool grew = true; grew;) {
            const bool u = absorb(user, iu, r0, r1, du);
            const bool t = absorb(theme, in, r0, r1, dn);
            anyUser |= u;
            anyTheme |= t;
            grew = u || t;
        }
        MergeRegion region{MergeRegion::kUser, r0, r1, u0, r1 + du, n0, r1 + dn};
        if (anyUser && anyTheme)
            region.kind = SameChunks(userChunks, region.u0, region.u1, themeChunks, region.n0, region.n1)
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
    int at = 0;  // merged chunks the regions before this one give
    for (const MergeRegion& r : regions) {
        if (r.kind == MergeRegion::kConflict)
            out.push_back({at, r.u1 - r.u0, r.n1 - r.n0, r.o0, r.o1, r.u0, r.n0});
        for (const MergePiece& p : MergePieces(r))
            at += p.end - p.first;
    }
    return out;
}

}  // namespace kor::upgrader
