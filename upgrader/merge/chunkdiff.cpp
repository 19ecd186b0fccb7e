// Keys of chunks under the comparison options, and a minimal difference between two
// key sequences (the divide-and-conquer form of the O(ND) algorithm, linear space),
// which turns near-minimal where a minimal one would cost too much.
#include "upgrader/merge/chunkdiff.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/strings.h"

namespace kor::upgrader {

namespace {

// White space as the tool's C library sees it, byte by byte.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Per byte: itself, its ASCII lower case, and whether the comparison form writes
// it differently (backslash, CR, LF).
struct ByteTables {
    unsigned char same[256], lower[256], special[256];
    ByteTables() {
        for (int c = 0; c < 256; ++c) {
            same[c] = static_cast<unsigned char>(c);
            lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            special[c] = c == '\\' || c == '\r' || c == '\n';
        }
    }
};

uint64_t HashBytes(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    if (i < s.size())
        std::memcpy(&tail, s.data() + i, s.size() - i);
    h = (h ^ tail) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

}  // namespace

// ------------------------------------------------------------------ keys

ChunkKeys::ChunkKeys(int nOptions) : m_nOptions(nOptions & (kDiffIgnoreCase | kDiffIgnoreAllSpace | kDiffIgnoreSpaceChange)) {
    m_table.assign(1024, 0);
}

void ChunkKeys::Normalize(std::string_view text, bool escape) {
    const bool lower = (m_nOptions & kDiffIgnoreCase) != 0;
    if ((m_nOptions & ~kDiffIgnoreCase) == 0) {
        // No blanks to treat: one pass that folds letters (or copies) and notes
        // whether anything needs escaping, which the careful pass below then does.
        static const ByteTables tables;
        const unsigned char* map = lower ? tables.lower : tables.same;
        m_scratch.resize(text.size());
        unsigned char special = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            m_scratch[i] = static_cast<char>(map[c]);
            special |= tables.special[c];
        }
        if (!(escape && special))
            return;
    }
    m_scratch.clear();
    const bool allSpace = (m_nOptions & kDiffIgnoreAllSpace) != 0;
    const bool spaceChange = !allSpace && (m_nOptions & kDiffIgnoreSpaceChange) != 0;
    bool pendingBlank = false;  // a run of white space seen and not yet written
    const auto put = [&](unsigned char c) {
        if (allSpace && IsSpace(c))
            return;
        if (spaceChange && IsSpace(c)) {
            pendingBlank = true;
            return;
        }
        if (pendingBlank) {
            m_scratch += ' ';
            pendingBlank = false;
        }
        if (lower && c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        m_scratch += static_cast<char>(c);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (escape && c == '\\') {
            put('\\');
            put('\\');
        } else if (escape && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            put('\\');
            put('n');
        } else {
            put(c);
        }
    }
    // White space at the end of a line counts for nothing with "ignore space changes".
}

void ChunkKeys::Grow() {
    std::vector<uint32_t> table(m_table.size() * 2, 0);
    const size_t mask = table.size() - 1;
    for (uint32_t k = 0; k < m_nKeys; ++k) {
        size_t slot = m_hashes[k] & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = k + 1;
    }
    m_table.swap(table);
}

uint32_t ChunkKeys::Intern(std::string_view text, bool escape) {
    Normalize(text, escape);
    const uint64_t h = HashBytes(m_scratch);
    const size_t mask = m_table.size() - 1;
    size_t slot = h & mask;
    for (; m_table[slot] != 0; slot = (slot + 1) & mask) {
        const uint32_t k = m_table[slot] - 1;
        if (m_hashes[k] == h &&
            std::string_view(m_store).substr(m_offsets[k], m_offsets[k + 1] - m_offsets[k]) == m_scratch)
            return k;
    }
    const auto key = static_cast<uint32_t>(m_nKeys++);
    m_table[slot] = key + 1;
    m_hashes.push_back(h);
    m_store += m_scratch;
    m_offsets.push_back(static_cast<uint32_t>(m_store.size()));
    if (m_nKeys * 2 > m_table.size())
        Grow();
    return key;
}

// ------------------------------------------------------------------ differences

namespace {

// The comparison's progress hook of this thread (see CompareProgressScope).
thread_local const CompareProgress* t_progress = nullptr;

// The cost (edit steps) past which the search of a box stops looking for the
// shortest edit and splits the box at the furthest point it reached. The pages of
// real sites stay far below it (their boxes cost tens of steps), so they get the
// shortest edit; a box of unrelated, reordered or random lines costs at most its
// square, and a whole comparison about its length times the bound.
constexpr int kCostBound = 256;

// Finds which lines of two key sequences are not in a longest common subsequence.
// Lines whose key does not occur on the other side can never be common: they are
// marked first and the search runs over the rest only, which keeps it fast on
// files that differ a lot. A box whose search grows beyond the cost bound is split
// where the search got furthest (as GNU diff does without "-d"): the result is
// then a common subsequence, not always a longest one.
class MinimalDiff {
public:
    MinimalDiff(std::span<const uint32_t> a, std::span<const uint32_t> b, uint32_t nKeys, DiffScratch& scratch)
        : m_a(a), m_b(b), m_s(scratch), m_changedA(scratch.changedA), m_changedB(scratch.changedB),
          m_ra(scratch.ra), m_rb(scratch.rb), m_mapA(scratch.mapA), m_mapB(scratch.mapB) {
        // changed[0] and changed[n + 1] are sentinels (never changed).
        m_changedA.assign(a.size() + 2, 0);
        m_changedB.assign(b.size() + 2, 0);
        LargeVector<uint8_t>& inA = scratch.inA;
        LargeVector<uint8_t>& inB = scratch.inB;
        inA.assign(nKeys, 0);
        inB.assign(nKeys, 0);
        for (uint32_t k : a)
            inA[k] = 1;
        for (uint32_t k : b)
            inB[k] = 1;
        Reduce(a, inB, m_changedA, m_ra, m_mapA);
        Reduce(b, inA, m_changedB, m_rb, m_mapB);
    }

    // False when the progress hook asked to stop (the marks are then incomplete).
    bool Run() {
        const int n = static_cast<int>(m_ra.size()), m = static_cast<int>(m_rb.size());
        // Left uninitialised: a search writes each diagonal before it reads it, and
        // the pages of diagonals it never reaches are never touched.
        const auto diagonals = static_cast<size_t>(n + m + 3);
        if (m_s.diagonals < diagonals) {
            m_s.fwd.reset(new int[diagonals]);
            m_s.bwd.reset(new int[diagonals]);
            m_s.diagonals = diagonals;
        }
        m_offset = m + 1;  // diagonals run from -m - 1 to n + 1
        m_total = static_cast<double>(n) + m;
        Compare(0, n, 0, m, false);
        if (m_stopped)
            return false;
        Shift(m_a, m_changedA, m_changedB, m_s.kept);
        Shift(m_b, m_changedB, m_changedA, m_s.kept);
        return true;
    }

    DiffList Records() const {
        DiffList out;
        const int n = static_cast<int>(m_a.size()), m = static_cast<int>(m_b.size());
        int i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && !ChangedA(i) && !ChangedB(j)) {
                ++i;
                ++j;
                continue;
            }
            const int i0 = i, j0 = j;
            while (i < n && ChangedA(i))
                ++i;
            while (j < m && ChangedB(j))
                ++j;
            DiffRecord r;
            if (i == i0) {
                r = {DiffRecord::kAdd, i0 - 1, i0 - 1, j0, j - 1};
            } else if (j == j0) {
                r = {DiffRecord::kDelete, i0, i - 1, j0 - 1, j0 - 1};
            } else {
                r = {DiffRecord::kChange, i0, i - 1, j0, j - 1};
            }
            out.push_back(r);
        }
        return out;
    }

private:
    bool ChangedA(int i) const { return m_changedA[static_cast<size_t>(i) + 1] != 0; }
    bool ChangedB(int j) const { return m_changedB[static_cast<size_t>(j) + 1] != 0; }

    static void Reduce(std::span<const uint32_t> seq, const LargeVector<uint8_t>& inOther,
                       LargeVector<uint8_t>& changed, LargeVector<uint32_t>& reduced, LargeVector<int>& map) {
        reduced.clear();
        map.clear();
        reduced.reserve(seq.size());
        map.reserve(seq.size());
        for (size_t i = 0; i < seq.size(); ++i) {
            if (inOther[seq[i]]) {
                reduced.push_back(seq[i]);
                map.push_back(static_cast<int>(i));
            } else {
                changed[i + 1] = 1;
            }
        }
    }

    void MarkA(int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            m_changedA[static_cast<size_t>(m_mapA[static_cast<size_t>(x)]) + 1] = 1;
    }
    void MarkB(int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            m_changedB[static_cast<size_t>(m_mapB[static_cast<size_t>(y)]) + 1] = 1;
    }

    // Marks the lines of ra[x0, x1) and rb[y0, y1) that a shortest edit changes.
    // `cheap`: the box is known to cost less than the bound (a part of a box whose
    // shortest edit was found), so its search needs no bound.
    void Compare(int x0, int x1, int y0, int y1, bool cheap) {
        while (!m_stopped) {
            const int before = (x1 - x0) + (y1 - y0);
            while (x0 < x1 && y0 < y1 && m_ra[static_cast<size_t>(x0)] == m_rb[static_cast<size_t>(y0)]) {
                ++x0;
                ++y0;
            }
            while (x0 < x1 && y0 < y1 && m_ra[static_cast<size_t>(x1 - 1)] == m_rb[static_cast<size_t>(y1 - 1)]) {
                --x1;
                --y1;
            }
            m_settled += before - ((x1 - x0) + (y1 - y0));
            if (x0 == x1 || y0 == y1) {
                m_settled += (x1 - x0) + (y1 - y0);
                if (x0 == x1)
                    MarkB(y0, y1);
                else
                    MarkA(x0, x1);
                return;
            }
            Split split;
            if (!MiddleSnake(x0, x1, y0, y1, cheap, split))
                return;
            // Both halves cost less than the whole; the larger one loops here.
            if ((split.x - x0) + (split.y - y0) < (x1 - split.x) + (y1 - split.y)) {
                Compare(x0, split.x, y0, split.y, split.lowCheap);
                x0 = split.x;
                y0 = split.y;
                cheap = split.highCheap;
            } else {
                Compare(split.x, x1, split.y, y1, split.highCheap);
                x1 = split.x;
                y1 = split.y;
                cheap = split.lowCheap;
            }
        }
    }

    struct Split {
        int x = 0, y = 0;
        bool lowCheap = true, highCheap = true;  // whether each part is known to be cheap
    };

    // The highest diagonal a search from diagonal `mid` reaches in `d` steps within
    // the box's top diagonal `dmax`: the searches' diagonals after d steps have the
    // parity of mid + d.
    static int Top(int dmax, int mid, int d) {
        const int k = std::min(dmax, mid + d);
        return ((k - mid + d) & 1) != 0 ? k - 1 : k;
    }

    // Counts search work; now and then tells the progress hook how far the
    // comparison got and asks whether to go on. False once it said stop.
    bool Tick(long work) {
        m_work += work;
        if (m_work < kWorkPerClockLook)
            return true;
        m_work = 0;
        if (t_progress == nullptr || !*t_progress)
            return true;
        // The first look reports at once, so every long comparison reports.
        const auto now = std::chrono::steady_clock::now();
        if (m_reported && now - m_lastReport < std::chrono::milliseconds(100))
            return true;
        m_reported = true;
        m_lastReport = now;
        if (!(*t_progress)(m_total > 0 ? static_cast<double>(m_settled) / m_total : 0.0))
            m_stopped = true;
        return !m_stopped;
    }

    // The furthest points the two searches reached after `d` steps, the better of
    // which splits the box when the shortest edit costs too much to find: the
    // forward point that maximises x + y, or the backward one that minimises it.
    // False when neither splits the box into two smaller ones.
    bool FurthestPoint(int x0, int x1, int y0, int y1, int d, const int* fwd, const int* bwd, Split& split) const {
        constexpr int kNoF = std::numeric_limits<int>::min(), kNoB = std::numeric_limits<int>::max();
        const int dmin = x0 - y1, dmax = x1 - y0;
        const int fmid = x0 - y0, bmid = x1 - y1;
        long fBest = -1, bBest = std::numeric_limits<long>::max();
        int fx = 0, bx = 0;
        for (int k = Top(dmax, fmid, d); k >= std::max(dmin, fmid - d); k -= 2) {
            if (fwd[k] == kNoF)
                continue;
            int x = std::min(fwd[k], x1);
            int y = x - k;
            if (y > y1) {
                x = y1 + k;
                y = y1;
            }
            if (fBest < static_cast<long>(x) + y) {
                fBest = static_cast<long>(x) + y;
                fx = x;
            }
        }
        for (int k = Top(dmax, bmid, d); k >= std::max(dmin, bmid - d); k -= 2) {
            if (bwd[k] == kNoB)
                continue;
            int x = std::max(bwd[k], x0);
            int y = x - k;
            if (y < y0) {
                x = y0 + k;
                y = y0;
            }
            if (static_cast<long>(x) + y < bBest) {
                bBest = static_cast<long>(x) + y;
                bx = x;
            }
        }
        const long lo = static_cast<long>(x0) + y0, hi = static_cast<long>(x1) + y1;
        const auto inside = [&](long sum) { return sum > lo && sum < hi; };
        if (fBest >= 0 && inside(fBest) && (hi - bBest < fBest - lo || !inside(bBest))) {
            split = {fx, static_cast<int>(fBest - fx), true, false};
            return true;
        }
        if (bBest != std::numeric_limits<long>::max() && inside(bBest)) {
            split = {bx, static_cast<int>(bBest - bx), false, true};
            return true;
        }
        return false;
    }

    // A point (xm, ym) on a shortest edit path of the box, found by searching from
    // both corners until the two searches meet. The box's ends differ (the caller
    // stripped equal heads and tails), so the path costs at least 2 and the point
    // splits it into two cheaper parts. Diagonals are k = x - y in absolute
    // coordinates; fwd[k] is the furthest x a path from (x0, y0) reached on k,
    // bwd[k] the smallest x a path back from (x1, y1) reached.
    //
    // A box not known to be cheap stops after the cost bound and splits at the
    // furthest point instead. False when the progress hook said stop.
    bool MiddleSnake(int x0, int x1, int y0, int y1, bool cheap, Split& split) {
        constexpr int kNoF = std::numeric_limits<int>::min(), kNoB = std::numeric_limits<int>::max();
        const int dmin = x0 - y1, dmax = x1 - y0;
        const int fmid = x0 - y0, bmid = x1 - y1;
        const bool odd = ((fmid - bmid) & 1) != 0;
        int* fwd = m_s.fwd.get() + m_offset;
        int* bwd = m_s.bwd.get() + m_offset;
        // Diagonals are cleared as the searches reach them ([flo, fhi] and [blo, bhi]
        // hold meaningful values), so that a box costs what its search costs.
        int flo = fmid, fhi = fmid, blo = bmid, bhi = bmid;
        fwd[fmid] = x0;
        bwd[bmid] = x1;
        const auto reach = [](int* v, int& lo, int& hi, int want0, int want1, int none) {
            for (; lo > want0; )
                v[--lo] = none;
            for (; hi < want1; )
                v[++hi] = none;
        };
        const auto& a = m_ra;
        const auto& b = m_rb;
        const auto same = [&](int x, int y) { return a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]; };
        for (int d = 1;; ++d) {
            // Both searches walk the diagonals from the top down, so that among
            // equally short edits the one that deletes first is found, as the tool does.
            reach(fwd, flo, fhi, std::max(dmin, fmid - d) - 1, std::min(dmax, fmid + d) + 1, kNoF);
            for (int k = Top(dmax, fmid, d); k >= std::max(dmin, fmid - d); k -= 2) {
                int x = fwd[k];
                if (fwd[k + 1] != kNoF && fwd[k + 1] - k <= y1)
                    x = std::max(x, fwd[k + 1]);  // a line inserted
                if (fwd[k - 1] != kNoF && fwd[k - 1] < x1)
                    x = std::max(x, fwd[k - 1] + 1);  // a line deleted
                if (x == kNoF)
                    continue;
                int y = x - k;
                while (x < x1 && y < y1 && same(x, y)) {
                    ++x;
                    ++y;
                }
                fwd[k] = x;
                if (odd && k >= blo && k <= bhi && bwd[k] != kNoB && x >= bwd[k]) {
                    split = {x, y, true, true};
                    return true;
                }
            }
            reach(bwd, blo, bhi, std::max(dmin, bmid - d) - 1, std::min(dmax, bmid + d) + 1, kNoB);
            for (int k = Top(dmax, bmid, d); k >= std::max(dmin, bmid - d); k -= 2) {
                int x = bwd[k];
                if (bwd[k - 1] != kNoB && bwd[k - 1] - k >= y0)
                    x = std::min(x, bwd[k - 1]);  // a line inserted
                if (bwd[k + 1] != kNoB && bwd[k + 1] > x0)
                    x = std::min(x, bwd[k + 1] - 1);  // a line deleted
                if (x == kNoB)
                    continue;
                int y = x - k;
                while (x > x0 && y > y0 && same(x - 1, y - 1)) {
                    --x;
                    --y;
                }
                bwd[k] = x;
                if (!odd && k >= flo && k <= fhi && fwd[k] != kNoF && x <= fwd[k]) {
                    split = {x, y, true, true};
                    return true;
                }
            }
            if (!Tick(2L * d + 2))
                return false;
            if (!cheap && d >= kCostBound && FurthestPoint(x0, x1, y0, y1, d, fwd, bwd, split))
                return true;
        }
    }

    // Moves each group of changed lines of one side along equal lines, as the
    // comparison tool places them: up to join the groups before it, then down as
    // far as it goes, then back up to the last place where it lines up with a
    // change of the other side, if there was one. Equal lines that swap their
    // changed mark keep the edit the same size.
    static void Shift(std::span<const uint32_t> keys, LargeVector<uint8_t>& changed,
                      const LargeVector<uint8_t>& other, LargeVector<int>& otherKept) {
        const int n = static_cast<int>(keys.size());
        const auto ch = [&](int i) -> uint8_t& { return changed[static_cast<size_t>(i) + 1]; };
        const int otherN = static_cast<int>(other.size()) - 2;
        // The other side's unchanged lines in order; the gap before the k-th one is
        // where this side's k-th unchanged line stands.
        otherKept.clear();
        otherKept.reserve(static_cast<size_t>(otherN) + 1);
        for (int j = 0; j < otherN; ++j)
            if (!other[static_cast<size_t>(j) + 1])
                otherKept.push_back(j);
        otherKept.push_back(otherN);
        // A change of the other side ends at the gap before this side's line `kept`.
        const auto linesUp = [&](int kept) {
            const int g = otherKept[static_cast<size_t>(kept)];
            return g > 0 && other[static_cast<size_t>(g)] != 0;
        };
        int i = 0, kept = 0;  // kept: unchanged lines before i
        while (true) {
            while (i < n && !ch(i)) {
                ++i;
                ++kept;
            }
            if (i == n)
                return;
            int start = i;
            while (i < n && ch(i))
                ++i;
            int corresponding;
            int length;
            do {
                length = i - start;
                while (start > 0 && keys[static_cast<size_t>(start - 1)] == keys[static_cast<size_t>(i - 1)]) {
                    ch(--start) = 1;
                    ch(--i) = 0;
                    --kept;
                    while (start > 0 && ch(start - 1))
                        --start;
                }
                corresponding = linesUp(kept) ? i : n;
                while (i < n && keys[static_cast<size_t>(start)] == keys[static_cast<size_t>(i)]) {
                    ch(start++) = 0;
                    ch(i++) = 1;
                    ++kept;
                    while (i < n && ch(i))
                        ++i;
                    if (linesUp(kept))
                        corresponding = i;
                }
            } while (length != i - start);
            while (corresponding < i) {
                ch(--start) = 1;
                ch(--i) = 0;
                --kept;
            }
        }
    }

    std::span<const uint32_t> m_a, m_b;
    DiffScratch& m_s;
    LargeVector<uint8_t>& m_changedA;
    LargeVector<uint8_t>& m_changedB;
    LargeVector<uint32_t>& m_ra;
    LargeVector<uint32_t>& m_rb;
    LargeVector<int>& m_mapA;
    LargeVector<int>& m_mapB;
    int m_offset = 0;
    // Progress: lines whose place is settled, of m_total; search steps since the
    // clock was last read, and when the hook was last told.
    static constexpr long kWorkPerClockLook = 1L << 16;
    long m_settled = 0;
    double m_total = 0;
    long m_work = 0;
    std::chrono::steady_clock::time_point m_lastReport;
    bool m_reported = false;
    bool m_stopped = false;
};

std::atomic<int>& UseToolFlag() {
    static std::atomic<int> flag{[] {
        const char* v = std::getenv("KOR_UPGRADER_DIFF_TOOL");
        return v != nullptr && std::strcmp(v, "1") == 0 ? 1 : 0;
    }()};
    return flag;
}

void KeysOfText(ChunkKeys& keys, std::string_view text, std::vector<uint32_t>& out) {
    for (std::string_view line : ComparisonLines(text))
        out.push_back(keys.OfLine(line));
}

}  // namespace

std::vector<std::string_view> ComparisonLines(std::string_view text) { return str::Lines(text); }

std::vector<uint32_t> ComparisonKeys(ChunkKeys& keys, const ChunkList& list) {
    std::vector<uint32_t> out;
    out.reserve(list.size());
    for (const auto& c : list)
        if (c->m_bVisible)
            out.push_back(keys.OfChunk(c->m_strText));
    return out;
}

DiffList DiffKeys(std::span<const uint32_t> left, std::span<const uint32_t> right, uint32_t nKeys) {
    DiffScratch scratch;
    return DiffKeys(left, right, nKeys, scratch);
}

DiffList DiffKeys(std::span<const uint32_t> left, std::span<const uint32_t> right, uint32_t nKeys,
                  DiffScratch& scratch) {
    scratch.stopped = false;
    if (std::equal(left.begin(), left.end(), right.begin(), right.end()))
        return {};
    MinimalDiff diff(left, right, nKeys, scratch);
    if (!diff.Run()) {
        scratch.stopped = true;
        return {};
    }
    return diff.Records();
}

CompareProgressScope::CompareProgressScope(CompareProgress progress)
    : m_progress(std::move(progress)), m_previous(t_progress) {
    t_progress = &m_progress;
}

CompareProgressScope::~CompareProgressScope() { t_progress = m_previous; }

bool CompareProgressScope::Report(double fraction) {
    return t_progress == nullptr || !*t_progress || (*t_progress)(fraction);
}

long EditDistance(const DiffList& list) {
    long n = 0;
    for (const DiffRecord& r : list) {
        if (r.nType != DiffRecord::kAdd)
            n += r.nLeftLast - r.nLeftFirst + 1;
        if (r.nType != DiffRecord::kDelete)
            n += r.nRightLast - r.nRightFirst + 1;
    }
    return n;
}

void SetUseDiffTool(bool bUseTool) { UseToolFlag() = bUseTool ? 1 : 0; }
bool UseDiffTool() { return UseToolFlag() != 0; }

Status CompareTexts(DiffList& list, std::string_view left, std::string_view right, int nOptions,
                    const std::string& tool) {
    if (UseDiffTool())
        return RunDiff(list, left, right, BuildDiffOptions(nOptions), tool);
    if (left == right)
        return {};
    ChunkKeys keys(nOptions);
    std::vector<uint32_t> a, b;
    KeysOfText(keys, left, a);
    KeysOfText(keys, right, b);
    DiffScratch scratch;
    const DiffList found = DiffKeys(a, b, keys.Count(), scratch);
    if (scratch.stopped)
        return Status::Fail("the comparison was cancelled");
    list.insert(list.end(), found.begin(), found.end());
    return {};
}

}  // namespace kor::upgrader
