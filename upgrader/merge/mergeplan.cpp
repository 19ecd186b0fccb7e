// The merge of three versions planned in units: each version aligned with the
// original on what is unique, the regions of the merge, the check of a clean result,
// and the pieces written from them.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_map>

#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {

using namespace detail;

// ------------------------------------------------------------------ alignment

namespace {

// Matches two key sequences: unique keys first, then the stretches between them.
class UnitAligner {
public:
    explicit UnitAligner(uint32_t nKeys)
        : m_countA(nKeys, 0), m_countB(nKeys, 0), m_posB(nKeys, 0), m_local(nKeys, kNone) {}

    std::vector<std::pair<int, int>> Run(std::span<const uint32_t> a, std::span<const uint32_t> b) {
        m_a = a;
        m_b = b;
        m_out.clear();
        m_out.reserve(std::min(a.size(), b.size()));
        struct Item {
            int a0, a1, b0, b1;
            bool matched;  // a run of matching pairs, taken as it is
        };
        std::vector<Item> stack{{0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()), false}};
        std::vector<std::pair<int, int>> anchors;
        while (!stack.empty()) {
            Item it = stack.back();
            stack.pop_back();
            if (it.matched) {
                for (int k = 0; k < it.a1 - it.a0; ++k)
                    m_out.emplace_back(it.a0 + k, it.b0 + k);
                continue;
            }
            // A common head is matched at once; a common tail is not, as a theme that
            // repeats a block after it would take the tail away from the first copy.
            while (it.a0 < it.a1 && it.b0 < it.b1 && Key(m_a, it.a0) == Key(m_b, it.b0))
                m_out.emplace_back(it.a0++, it.b0++);
            if (it.a0 == it.a1 || it.b0 == it.b1)
                continue;
            UniqueAnchors(it.a0, it.a1, it.b0, it.b1, anchors);
            if (anchors.empty()) {
                Shortest(it.a0, it.a1, it.b0, it.b1);
                continue;
            }
            // The stretches and anchors, pushed last first so that they come out in order.
            int nextA = it.a1, nextB = it.b1;
            for (auto k = anchors.rbegin(); k != anchors.rend(); ++k) {
                stack.push_back({k->first + 1, nextA, k->second + 1, nextB, false});
                stack.push_back({k->first, k->first + 1, k->second, k->second + 1, true});
                nextA = k->first;
                nextB = k->second;
            }
            stack.push_back({it.a0, nextA, it.b0, nextB, false});
        }
        return std::move(m_out);
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr int kReach = 16;  // how far a candidate's weight looks each way
    static uint32_t Key(std::span<const uint32_t> s, int i) { return s[static_cast<size_t>(i)]; }

    // A run, in the same order on both sides, of the keys that occur once in
    // a[a0, a1) and once in b[b0, b1).
    void UniqueAnchors(int a0, int a1, int b0, int b1, std::vector<std::pair<int, int>>& anchors) {
        anchors.clear();
        for (int i = a0; i < a1; ++i)
            ++m_countA[Key(m_a, i)];
        for (int j = b0; j < b1; ++j) {
            ++m_countB[Key(m_b, j)];
            m_posB[Key(m_b, j)] = static_cast<uint32_t>(j);
        }
        std::vector<std::pair<int, int>> candidates;
        for (int i = a0; i < a1; ++i) {
            const uint32_t k = Key(m_a, i);
            if (m_countA[k] == 1 && m_countB[k] == 1)
                candidates.emplace_back(i, static_cast<int>(m_posB[k]));
        }
        for (int i = a0; i < a1; ++i)
            m_countA[Key(m_a, i)] = 0;
        for (int j = b0; j < b1; ++j)
            m_countB[Key(m_b, j)] = 0;
        if (candidates.empty())
            return;
        // The heaviest run of candidates in the same order on both sides, a candidate
        // weighing as much as the stretch of matching units around it (up to a
        // bound): of two crossing lines the one with more unchanged text around it
        // stays in place, as a shortest edit would have it.
        const int n = static_cast<int>(candidates.size());
        std::vector<int> weight(static_cast<size_t>(n)), rank(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            const auto [i, j] = candidates[static_cast<size_t>(c)];
            int w = 1;
            for (int d = 1; d <= kReach && i - d >= a0 && j - d >= b0 && Key(m_a, i - d) == Key(m_b, j - d); ++d)
                ++w;
            for (int d = 1; d <= kReach && i + d < a1 && j + d < b1 && Key(m_a, i + d) == Key(m_b, j + d); ++d)
                ++w;
            weight[static_cast<size_t>(c)] = w;
        }
        {
            std::vector<int> order(static_cast<size_t>(n));
            for (int c = 0; c < n; ++c)
                order[static_cast<size_t>(c)] = c;
            std::sort(order.begin(), order.end(), [&](int x, int y) {
                return candidates[static_cast<size_t>(x)].second < candidates[static_cast<size_t>(y)].second;
            });
            for (int r = 0; r < n; ++r)
                rank[static_cast<size_t>(order[static_cast<size_t>(r)])] = r;
        }
        // A tree of prefix maxima over the ranks: (weight of the best run ending there, its last candidate).
        std::vector<std::pair<long, int>> tree(static_cast<size_t>(n) + 1, {0, -1});
        std::vector<int> before(static_cast<size_t>(n), -1);
        std::vector<long> best(static_cast<size_t>(n), 0);
        std::pair<long, int> top{0, -1};
        for (int c = 0; c < n; ++c) {
            std::pair<long, int> prior{0, -1};
            for (int r = rank[static_cast<size_t>(c)]; r > 0; r -= r & -r)
                if (tree[static_cast<size_t>(r)].first > prior.first)
                    prior = tree[static_cast<size_t>(r)];
            before[static_cast<size_t>(c)] = prior.second;
            best[static_cast<size_t>(c)] = prior.first + weight[static_cast<size_t>(c)];
            const std::pair<long, int> mine{best[static_cast<size_t>(c)], c};
            for (int r = rank[static_cast<size_t>(c)] + 1; r <= n; r += r & -r)
                if (mine.first > tree[static_cast<size_t>(r)].first)
                    tree[static_cast<size_t>(r)] = mine;
            if (mine.first > top.first)
                top = mine;
        }
        for (int c = top.second; c >= 0; c = before[static_cast<size_t>(c)])
            anchors.push_back(candidates[static_cast<size_t>(c)]);
        std::reverse(anchors.begin(), anchors.end());
    }

    // A shortest edit of a stretch without unique keys, its keys renumbered so that
    // the comparison's tables are the size of the stretch.
    void Shortest(int a0, int a1, int b0, int b1) {
        std::vector<uint32_t> la, lb;
        uint32_t n = 0;
        const auto local = [&](uint32_t k) {
            if (m_local[k] == kNone)
                m_local[k] = n++;
            return m_local[k];
        };
        for (int i = a0; i < a1; ++i)
            la.push_back(local(Key(m_a, i)));
        for (int j = b0; j < b1; ++j)
            lb.push_back(local(Key(m_b, j)));
        for (int i = a0; i < a1; ++i)
            m_local[Key(m_a, i)] = kNone;
        for (int j = b0; j < b1; ++j)
            m_local[Key(m_b, j)] = kNone;
        const DiffList records = DiffKeys(la, lb, n, m_scratch);
        int i = 0, j = 0;
        for (const DiffRecord& r : records) {
            int l0, l1, r0, r1;
            if (!ToRanges(r, l0, l1, r0, r1))
                continue;
            for (; i < l0 && j < r0; ++i, ++j)
                m_out.emplace_back(a0 + i, b0 + j);
            i = l1;
            j = r1;
        }
        for (; a0 + i < a1 && b0 + j < b1; ++i, ++j)
            m_out.emplace_back(a0 + i, b0 + j);
    }

    std::span<const uint32_t> m_a, m_b;
    std::vector<uint32_t> m_countA, m_countB, m_posB, m_local;
    std::vector<std::pair<int, int>> m_out;
    DiffScratch m_scratch;
};

// The hunks of `version` against `original` from their matched units.
std::vector<Hunk> UnitHunks(const std::vector<std::pair<int, int>>& matches, const MergeUnits& original,
                            const MergeUnits& version) {
    std::vector<Hunk> records;
    int o = 0, v = 0;
    const auto gap = [&](int oEnd, int vEnd) {
        if (oEnd > o || vEnd > v)
            records.push_back(Hunk{o, oEnd, v, vEnd});
    };
    for (const auto& [i, j] : matches) {
        gap(i, j);
        o = i + 1;
        v = j + 1;
    }
    gap(original.Count(), version.Count());
    return FinishHunks(std::move(records), UnitView{original}, UnitView{version});
}

// The units' keys; `chunkKeys` (empty: not known) are the keys of the chunks
// themselves, which a unit whose text is its whole last chunk shares.
std::vector<uint32_t> UnitKeys(ChunkKeys& keys, const MergeUnits& units, const std::vector<uint32_t>& chunkKeys) {
    std::vector<uint32_t> out(static_cast<size_t>(units.Count()));
    const bool known = static_cast<int>(chunkKeys.size()) == units.First(units.Count());
    for (int u = 0; u < units.Count(); ++u) {
        const std::string_view text = units.Text(u);
        const int body = units.End(u) - 1;
        out[static_cast<size_t>(u)] = known && text.size() == units.Body(u).m_strText.size()
                                          ? chunkKeys[static_cast<size_t>(body)]
                                          : keys.OfChunk(text);
    }
    return out;
}

}  // namespace

std::vector<std::pair<int, int>> AlignUnits(std::span<const uint32_t> a, std::span<const uint32_t> b, uint32_t nKeys) {
    return UnitAligner(nKeys).Run(a, b);
}

// ------------------------------------------------------------------ the plan

namespace {

// Elements whose tags never close.
bool IsVoidElement(std::string_view name) {
    static const char* kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                  "link", "meta", "param", "source", "track", "wbr", "keygen"};
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* v) { return name == v; });
}

// The element a tag opens (+1) or closes (-1), lower case; 0 for anything else
// (text, comments, void and self-closing tags).
int TagOf(std::string_view text, std::string& name) {
    name.clear();
    if (text.size() < 3 || text[0] != '<' || text.back() != '>')
        return 0;
    const bool closing = text[1] == '/';
    for (size_t i = closing ? 2 : 1; i < text.size(); ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && !(c == '-' && !name.empty()))
            break;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) || IsVoidElement(name))
        return 0;
    if (!closing && text.size() >= 2 && text[text.size() - 2] == '/')
        return 0;
    return closing ? -1 : 1;
}

// The three versions in units, their keys and how they align with the original.
struct Versions {
    const MergeUnits &o, &u, &n;
    const std::vector<uint32_t>&ko, &ku, &kn;
    std::vector<int> oToN;  // the new theme's unit matched with each original unit, or -1
    uint32_t nKeys;
};

// The check after the merge: which regions may not stay as they are.
class MergeCheck {
public:
    MergeCheck(const Versions& v, const std::vector<MergeRegion>& regions)
        : m_v(v), m_regions(regions), m_countO(v.nKeys, 0), m_countU(v.nKeys, 0), m_countN(v.nKeys, 0),
          m_countM(v.nKeys, 0) {
        for (uint32_t k : v.ko)
            ++m_countO[k];
        for (uint32_t k : v.ku)
            ++m_countU[k];
        for (uint32_t k : v.kn)
            ++m_countN[k];
        for (const MergeRegion& r : regions) {
            const bool theme = r.kind == MergeRegion::kTheme;
            for (int i = theme ? r.n0 : r.u0; i < (theme ? r.n1 : r.u1); ++i)
                ++m_countM[(theme ? v.kn : v.ku)[static_cast<size_t>(i)]];
        }
    }

    // Per region: true when it must become a conflict.
    std::vector<char> Failures() {
        std::vector<char> bad(m_regions.size(), 0);
        for (size_t i = 0; i < m_regions.size(); ++i)
            if (m_regions[i].kind == MergeRegion::kUser && !Placed(m_regions[i]))
                bad[i] = 1;
        std::vector<char> badKey(m_v.nKeys, 0);
        const bool revived = MarkRevived(badKey);
        const bool unbalanced = MarkUnbalanced(badKey);
        if (!revived && !unbalanced)
            return bad;
        for (size_t i = 0; i < m_regions.size(); ++i) {
            const MergeRegion& r = m_regions[i];
            if (r.kind == MergeRegion::kUnchanged || r.kind == MergeRegion::kConflict)
                continue;
            const auto holds = [&](const std::vector<uint32_t>& keys, int first, int end) {
                for (int k = first; k < end; ++k)
                    if (badKey[keys[static_cast<size_t>(k)]])
                        return true;
                return false;
            };
            if (holds(m_v.ko, r.o0, r.o1) || holds(m_v.ku, r.u0, r.u1) || holds(m_v.kn, r.n0, r.n1))
                bad[i] = 1;
        }
        return bad;
    }

private:
    // How far the check looks for a unique neighbour, in units, before it calls a
    // place uncertain.
    static constexpr int kWindow = 400;

    bool Unique(int o) const {
        const uint32_t k = m_v.ko[static_cast<size_t>(o)];
        return m_countO[k] == 1 && m_countU[k] == 1 && m_countN[k] == 1 && m_v.oToN[static_cast<size_t>(o)] >= 0;
    }

    // A user change sits where it sits in the user's file: beside a neighbour that
    // occurs once in every version, or else where the nearest such neighbours put it
    // (the context between each of them and the change, found in the new theme from
    // that side, ends where the alignment put it).
    // The start and end of the file stand in for a neighbour only when there is none
    // on either side.
    bool Placed(const MergeRegion& r) const {
        const int nO = m_v.o.Count(), nN = m_v.n.Count();
        if (r.o0 == 0 || r.o1 == nO || Unique(r.o0 - 1) || Unique(r.o1))
            return true;
        // On the way to them, a line that occurs once in every version but that the
        // alignment did not match with the new theme's means the alignment went by
        // repeated markup there: not to be trusted.
        const auto astray = [&](int k) {
            const uint32_t key = m_v.ko[static_cast<size_t>(k)];
            return m_countO[key] == 1 && m_countU[key] == 1 && m_countN[key] == 1;
        };
        int p = r.o0 - 1, q = r.o1;
        for (int steps = 0; p >= 0 && !Unique(p) && steps < kWindow; ++steps, --p)
            if (astray(p))
                return false;
        for (int steps = 0; q < nO && !Unique(q) && steps < kWindow; ++steps, ++q)
            if (astray(q))
                return false;
        // Where the new theme moved nothing between the change and those neighbours
        // (or as far as the search went: what it kept stands where it stood, all
        // shifted alike), there is no other place the change could go.
        const auto quiet = [&](int first, int end, int offset) {
            for (int k = std::max(first, 0); k < std::min(end, nO); ++k) {
                const int at = m_v.oToN[static_cast<size_t>(k)];
                if (at >= 0 && at != k + offset)
                    return false;
            }
            return true;
        };
        if (quiet(p, r.o0, r.n0 - r.o0) && quiet(r.o1, q + 1, r.n1 - r.o1))
            return true;
        const bool leftAnchor = p >= 0 && Unique(p), rightAnchor = q < nO && Unique(q);
        // Markup repeated beyond the search on both sides: no neighbour tells more
        // than the alignment itself (a shortest edit there, as any merge tool makes).
        if (!leftAnchor && !rightAnchor && p >= 0 && q < nO)
            return true;
        const bool fromLeft = leftAnchor || (!rightAnchor && p < 0);
        const bool fromRight = rightAnchor || (!leftAnchor && q >= nO);
        if (!fromLeft && !fromRight)
            return false;  // no neighbour to go by
        const int from = leftAnchor ? m_v.oToN[static_cast<size_t>(p)] : -1;
        const int to = rightAnchor ? m_v.oToN[static_cast<size_t>(q)] : nN;
        const auto key = [](const std::vector<uint32_t>& keys, int i) { return keys[static_cast<size_t>(i)]; };
        // Context the new theme changed or deleted has nothing to be found by; the
        // context it kept, found from the anchor's side, must end where the
        // alignment put it.
        const auto kept = [&](int k) { return m_v.oToN[static_cast<size_t>(k)] >= 0; };
        if (fromLeft) {
            int at = from + 1, last = -1;
            for (int k = p + 1; k < r.o0; ++k) {
                if (!kept(k))
                    continue;
                while (at < to && key(m_v.kn, at) != key(m_v.ko, k) && at - from < 4 * kWindow)
                    ++at;
                if (at >= to || key(m_v.kn, at) != key(m_v.ko, k))
                    return false;
                last = k;
                ++at;
            }
            if (last >= 0 && at - 1 != m_v.oToN[static_cast<size_t>(last)])
                return false;
        }
        if (fromRight) {
            int at = to, first = -1;
            for (int k = q - 1; k >= r.o1; --k) {
                if (!kept(k))
                    continue;
                --at;
                while (at > from && key(m_v.kn, at) != key(m_v.ko, k) && to - at < 4 * kWindow)
                    --at;
                if (at <= from || key(m_v.kn, at) != key(m_v.ko, k))
                    return false;
                first = k;
            }
            if (first >= 0 && at != m_v.oToN[static_cast<size_t>(first)])
                return false;
        }
        return true;
    }

    // What occurs once in the original and one side took away must stay away
    // unless the other side added it: keys of such units that the merge holds too
    // often (a deleted line back, a moved line the theme deleted revived).
    bool MarkRevived(std::vector<char>& badKey) const {
        bool any = false;
        for (uint32_t k : m_v.ko) {
            if (m_countO[k] != 1)
                continue;
            const uint32_t u = m_countU[k], n = m_countN[k], m = m_countM[k];
            if (m > u + (n > 1 ? n - 1 : 0) || m > n + (u > 1 ? u - 1 : 0)) {
                badKey[k] = 1;
                any = true;
            }
        }
        return any;
    }

    // Each element's opening tags less its closing ones must be in the merge what
    // both sides made of the original's; the tags of an element that is not mark
    // the regions the user changed.
    bool MarkUnbalanced(std::vector<char>& badKey) {
        std::vector<int> nameOf(m_v.nKeys, -2);  // -2 not looked at, -1 no tag
        std::vector<signed char> sign(m_v.nKeys, 0);
        std::unordered_map<std::string, int> names;
        std::string name;
        const auto look = [&](const MergeUnits& units, const std::vector<uint32_t>& keys) {
            for (int i = 0; i < units.Count(); ++i) {
                const uint32_t k = keys[static_cast<size_t>(i)];
                if (nameOf[k] != -2)
                    continue;
                sign[k] = static_cast<signed char>(TagOf(units.Text(i), name));
                nameOf[k] = sign[k] == 0 ? -1 : names.emplace(name, static_cast<int>(names.size())).first->second;
            }
        };
        look(m_v.o, m_v.ko);
        look(m_v.u, m_v.ku);
        look(m_v.n, m_v.kn);
        if (names.empty())
            return false;
        std::vector<long> off(names.size(), 0);  // merge minus (user + theme - original)
        for (uint32_t k = 0; k < m_v.nKeys; ++k)
            if (nameOf[k] >= 0)
                off[static_cast<size_t>(nameOf[k])] +=
                    sign[k] * (static_cast<long>(m_countM[k]) - m_countU[k] - m_countN[k] + m_countO[k]);
        bool any = false;
        for (uint32_t k = 0; k < m_v.nKeys; ++k)
            if (nameOf[k] >= 0 && off[static_cast<size_t>(nameOf[k])] != 0)
                badKey[k] = 1, any = true;
        return any;
    }

    const Versions& m_v;
    const std::vector<MergeRegion>& m_regions;
    std::vector<uint32_t> m_countO, m_countU, m_countN, m_countM;
};

// Grows every conflict to whole lines of all three versions (taking in the regions
// it shares a line with, or the part of unchanged text on that line) and joins
// conflicts that meet, so that each side of a conflict is whole lines of its version.
std::vector<MergeRegion> GrowConflicts(std::vector<MergeRegion> regions, const Versions& v) {
    const auto lineStart = [&](int o, int u, int n) {
        return (o == v.o.Count() || v.o.LineStart(o)) && (u == v.u.Count() || v.u.LineStart(u)) &&
               (n == v.n.Count() || v.n.LineStart(n));
    };
    const auto join = [](MergeRegion& into, const MergeRegion& r) {
        into.o0 = std::min(into.o0, r.o0);
        into.u0 = std::min(into.u0, r.u0);
        into.n0 = std::min(into.n0, r.n0);
        into.o1 = std::max(into.o1, r.o1);
        into.u1 = std::max(into.u1, r.u1);
        into.n1 = std::max(into.n1, r.n1);
    };
    std::vector<MergeRegion> out;
    out.reserve(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        MergeRegion r = regions[i];
        if (r.kind != MergeRegion::kConflict) {
            out.push_back(r);
            continue;
        }
        while (!out.empty() && (out.back().kind == MergeRegion::kConflict || !lineStart(r.o0, r.u0, r.n0))) {
            MergeRegion& p = out.back();
            int d = p.kind == MergeRegion::kUnchanged ? p.o1 - p.o0 - 1 : 0;
            while (d > 0 && !v.o.LineStart(p.o0 + d))
                --d;
            if (d > 0) {  // the unchanged text's last line start: the conflict takes the rest
                r.o0 = p.o0 + d, r.u0 = p.u0 + d, r.n0 = p.n0 + d;
                p.o1 = r.o0, p.u1 = r.u0, p.n1 = r.n0;
                break;
            }
            join(r, p);
            out.pop_back();
        }
        while (i + 1 < regions.size() && !lineStart(r.o1, r.u1, r.n1)) {
            MergeRegion& q = regions[i + 1];
            int d = 1;
            const int len = q.kind == MergeRegion::kUnchanged ? q.o1 - q.o0 : 0;
            while (d < len && !v.o.LineStart(q.o0 + d))
                ++d;
            if (d < len) {  // the unchanged text's first line start: the conflict takes what is before
                r.o1 = q.o0 + d, r.u1 = q.u0 + d, r.n1 = q.n0 + d;
                q.o0 = r.o1, q.u0 = r.u1, q.n0 = r.n1;
                break;
            }
            join(r, q);
            ++i;
        }
        out.push_back(r);
    }
    return out;
}

// Writes the regions as pieces of the merge.
class PieceWriter {
public:
    PieceWriter(const Versions& v, const ChunkList& user, MergePlan& plan) : m_v(v), m_user(user), m_plan(plan) {}

    void Region(const MergeRegion& r) {
        const MergeUnits &o = m_v.o, &u = m_v.u, &n = m_v.n;
        switch (r.kind) {
        case MergeRegion::kUnchanged:
            for (int k = 0; k < r.o1 - r.o0; ++k)
                Aligned(r.o0 + k, r.u0 + k, r.n0 + k, kStateStandard);
            return;
        case MergeRegion::kUser:
            if (r.u0 == r.u1)  // deleted by the user: shown, not written
                Add(false, n.First(r.n0), n.First(r.n1), kStateDeleted);
            else if (r.u1 - r.u0 == r.o1 - r.o0)  // the same lines changed: the theme's indentation stays
                for (int k = 0; k < r.o1 - r.o0; ++k)
                    Aligned(r.o0 + k, r.u0 + k, r.n0 + k, kStateUserModified);
            else
                Add(true, u.First(r.u0), u.First(r.u1), kStateUserModified);
            return;
        case MergeRegion::kTheme:
            Add(false, n.First(r.n0), n.First(r.n1), kStateNewTheme);
            return;
        case MergeRegion::kBoth:
            Add(true, u.First(r.u0), u.First(r.u1), kStateUserModified);
            return;
        case MergeRegion::kConflict: {
            const int uc = u.First(r.u1) - u.First(r.u0), nc = n.First(r.n1) - n.First(r.n0);
            m_plan.conflicts.push_back({m_at, uc, nc, o.First(r.o0), o.First(r.o1), u.First(r.u0), n.First(r.n0)});
            Add(true, u.First(r.u0), u.First(r.u1), kStateConflict);
            Add(false, n.First(r.n0), n.First(r.n1), kStateConflict);
            return;
        }
        }
    }

private:
    // One unit the three versions align: the user's, with the new theme's
    // indentation where only the theme changed the indentation.
    void Aligned(int oo, int uu, int nn, int state) {
        const MergeUnits &o = m_v.o, &u = m_v.u, &n = m_v.n;
        const std::string_view indU = u.Indent(uu), indN = n.Indent(nn);
        if (!u.LineStart(uu) || !n.LineStart(nn) || indU != o.Indent(oo) || indN == indU) {
            Add(true, u.First(uu), u.End(uu), state);
            return;
        }
        if (u.IndentIsChunk(uu)) {
            Reindent(u.First(uu), indN, kStateNewTheme);
            Add(true, u.First(uu) + 1, u.End(uu), state);
        } else if (indU.empty() && n.IndentIsChunk(nn)) {
            Add(false, n.First(nn), n.First(nn) + 1, kStateNewTheme);
            Add(true, u.First(uu), u.End(uu), state);
        } else {
            Reindent(u.First(uu), indN, state == kStateStandard ? kStateNewTheme : state);
        }
    }

    void Reindent(int chunk, std::string_view indent, int state) {
        MergePiece p(true, chunk, chunk + 1, state);
        p.reindent = true;
        p.indent = std::string(indent);
        if (!ReindentedText(m_user[static_cast<size_t>(chunk)]->m_strText, indent).empty())
            ++m_at;
        m_plan.pieces.push_back(std::move(p));
    }

    void Add(bool fromUser, int first, int end, int state) {
        if (first >= end)
            return;
        m_at += end - first;
        if (!m_plan.pieces.empty()) {
            MergePiece& last = m_plan.pieces.back();
            if (!last.reindent && last.fromUser == fromUser && last.state == state && last.end == first) {
                last.end = end;
                return;
            }
        }
        m_plan.pieces.push_back({fromUser, first, end, state});
    }

    const Versions& m_v;
    const ChunkList& m_user;
    MergePlan& m_plan;
    int m_at = 0;  // merged chunks written so far
};

std::vector<Hunk> InChunks(const std::vector<Hunk>& hunks, const MergeUnits& o, const MergeUnits& s) {
    std::vector<Hunk> out;
    out.reserve(hunks.size());
    for (const Hunk& h : hunks)
        out.push_back({o.First(h.o0), o.First(h.o1), s.First(h.s0), s.First(h.s1)});
    return out;
}

}  // namespace

MergePlan PlanMerge(const ChunkList& original, const ChunkList& user, const ChunkList& theme, int nOptions,
                    VersionKeys* known) {
    const MergeUnits o(original), u(user), n(theme);
    VersionKeys fresh;
    if (known == nullptr || !known->keys)
        fresh.keys = std::make_unique<ChunkKeys>(nOptions);
    VersionKeys& vk = fresh.keys ? fresh : *known;
    ChunkKeys& keys = *vk.keys;
    const std::vector<uint32_t> ko = UnitKeys(keys, o, vk.chunks[0]), ku = UnitKeys(keys, u, vk.chunks[1]),
                                kn = UnitKeys(keys, n, vk.chunks[2]);
    UnitAligner aligner(keys.Count());
    const std::vector<std::pair<int, int>> withUser = aligner.Run(ko, ku);
    const std::vector<std::pair<int, int>> withTheme = aligner.Run(ko, kn);
    const std::vector<Hunk> mine = UnitHunks(withUser, o, u);
    const std::vector<Hunk> theirs = UnitHunks(withTheme, o, n);

    Versions v{o, u, n, ko, ku, kn, std::vector<int>(static_cast<size_t>(o.Count()), -1), keys.Count()};
    for (const auto& [i, j] : withTheme)
        v.oToN[static_cast<size_t>(i)] = j;
    const auto sameSides = [&](int u0, int u1, int n0, int n1) {
        if (u1 - u0 != n1 - n0)
            return false;
        for (int k = 0; k < u1 - u0; ++k)
            if (!MergeUnits::Same(u, u0 + k, n, n0 + k))
                return false;
        return true;
    };
    // Whole lines inserted where a line starts in the original.
    const auto separable = [&](const Hunk& h, bool fromUser) {
        const MergeUnits& version = fromUser ? u : n;
        return (h.o0 == o.Count() || o.LineStart(h.o0)) && version.LineStart(h.s0) && version.EndsLine(h.s1 - 1);
    };
    std::vector<MergeRegion> regions = BuildRegions(mine, theirs, o.Count(), sameSides, separable);

    MergePlan plan;
    const std::vector<char> bad = MergeCheck(v, regions).Failures();
    for (size_t i = 0; i < regions.size(); ++i)
        if (bad[i]) {
            regions[i].kind = MergeRegion::kConflict;
            ++plan.checkedConflicts;
        }
    regions = GrowConflicts(std::move(regions), v);

    PieceWriter writer(v, user, plan);
    for (const MergeRegion& r : regions)
        writer.Region(r);
    plan.userHunks = InChunks(mine, o, u);
    plan.themeHunks = InChunks(theirs, o, n);
    return plan;
}

}  // namespace kor::upgrader
