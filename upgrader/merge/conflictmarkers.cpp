// Conflict blocks in the merged text, grown to whole lines.
#include "upgrader/merge/conflictmarkers.h"

#include <vector>

#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {

namespace {

// A stretch of the merged text: common to all sides (merged chunks [first, end)),
// or one conflict's three sides. Its texts are written when the marking reaches it
// and freed once taken, so that a large file is not held twice over.
struct Piece {
    int first = 0, end = 0;
    const MergeConflict* c = nullptr;  // a conflict's sides; else common text
    bool written = false;
    std::string common;
    std::string user, original, theme;

    static Piece Common(int first, int end) {
        Piece p;
        p.first = first;
        p.end = end;
        return p;
    }
    static Piece Conflict(const MergeConflict& c) {
        Piece p;
        p.c = &c;
        return p;
    }
};

// Appends the written text of file[first, end). The merged file's chunks are written
// as Upgrade writes them; the original theme's (`original`) get the merge's line breaks.
void AppendWritten(std::string& out, const CTemplateFile& file, int first, int end, const std::string& eol,
                   bool original) {
    for (int i = first; i < end; ++i) {
        const CTemplateChunk& c = *file.At(i);
        if (original) {
            out += WithLineEnds(c.m_strText, eol);
            if (c.m_bEndOfLine)
                out += eol;
        } else if (c.m_nState != kStateDeleted) {
            out += c.m_strText;
            if (c.m_bEndOfLine)
                out += c.LineEnd();
        }
    }
}

std::string WrittenText(const CTemplateFile& file, int first, int end, const std::string& eol, bool original) {
    std::string out;
    AppendWritten(out, file, first, end, eol, original);
    return out;
}

// About the size of the marked text, so that it is made in one block: the merged
// text, the original sides and the marker lines.
size_t MarkedSize(const CTemplateUpgrade& item) {
    size_t n = 0;
    for (const auto& c : item.m_pUpgradedFile->m_chunks)
        n += c->m_strText.size() + (c->m_bEndOfLine ? 2 : 0);
    for (const MergeConflict& c : item.m_conflicts) {
        for (int i = c.originalFirst; i < c.originalEnd; ++i)
            if (const CTemplateChunk* o = item.m_pOldFile->At(i))
                n += o->m_strText.size() + 2;
        n += 256;
    }
    return n;
}

std::vector<Piece> Pieces(const CTemplateUpgrade& item) {
    std::vector<Piece> pieces;
    int at = 0;
    for (const MergeConflict& c : item.m_conflicts) {
        pieces.push_back(Piece::Common(at, c.first));
        pieces.push_back(Piece::Conflict(c));
        at = c.first + c.userCount + c.themeCount;
    }
    pieces.push_back(Piece::Common(at, item.m_pUpgradedFile->Count()));
    return pieces;
}

Piece& Written(Piece& p, const CTemplateUpgrade& item, const std::string& eol) {
    if (p.written)
        return p;
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    if (p.c == nullptr) {
        p.common = WrittenText(merged, p.first, p.end, eol, false);
    } else {
        const MergeConflict& c = *p.c;
        const int themeFirst = c.first + c.userCount;
        p.user = WrittenText(merged, c.first, themeFirst, eol, false);
        p.original = WrittenText(*item.m_pOldFile, c.originalFirst, c.originalEnd, eol, true);
        p.theme = WrittenText(merged, themeFirst, themeFirst + c.themeCount, eol, false);
    }
    p.written = true;
    return p;
}

void Release(Piece& p) {
    for (std::string* s : {&p.common, &p.user, &p.original, &p.theme})
        std::string().swap(*s);
}

bool AtLineStart(const std::string& side, const std::string& eol) {
    return side.empty() ||
           (side.size() >= eol.size() && side.compare(side.size() - eol.size(), eol.size(), eol) == 0);
}

// The lines that open both `user` and `theme` alike go to `before`, those that close
// both alike (of what is left) to `after`. Both sides are whole lines ending in `eol`.
void TakeCommonLines(std::string& user, std::string& theme, const std::string& eol, std::string& before,
                     std::string& after) {
    const auto lineEnd = [&](const std::string& s, size_t from) {
        const size_t brk = s.find(eol, from);
        return brk == std::string::npos ? s.size() : brk + eol.size();
    };
    size_t head = 0;
    while (head < user.size() && head < theme.size()) {
        const size_t end = lineEnd(user, head);
        if (end != lineEnd(theme, head) || user.compare(head, end - head, theme, head, end - head) != 0)
            break;
        head = end;
    }
    before = user.substr(0, head);
    user.erase(0, head);
    theme.erase(0, head);
    // Common closing lines: compared from the end, one line at a time.
    // The start of the line that ends at `end` (after its line break, if it has one).
    const auto lineStart = [&](const std::string& s, size_t end) -> size_t {
        size_t body = end;
        if (body >= eol.size() && s.compare(body - eol.size(), eol.size(), eol) == 0)
            body -= eol.size();
        if (body < eol.size())
            return 0;
        const size_t brk = s.rfind(eol, body - eol.size());
        return brk == std::string::npos ? 0 : brk + eol.size();
    };
    size_t tailU = user.size(), tailT = theme.size();
    while (tailU > 0 && tailT > 0) {
        const size_t su = lineStart(user, tailU), st = lineStart(theme, tailT);
        if (tailU - su != tailT - st || user.compare(su, tailU - su, theme, st, tailT - st) != 0)
            break;
        tailU = su;
        tailT = st;
    }
    after = user.substr(tailU);
    user.resize(tailU);
    theme.resize(tailT);
}

}  // namespace

std::string MarkedMergeText(const CTemplateUpgrade& item, const ConflictLabels& labels) {
    return MarkMergeText(item, labels, ConflictStyle::kDiff3).text;
}

MarkedMerge MarkMergeText(const CTemplateUpgrade& item, const ConflictLabels& labels, ConflictStyle style) {
    MarkedMerge marked;
    const std::string eol = item.MergeLineEnd();
    std::vector<Piece> pieces = Pieces(item);
    std::string out;
    out.reserve(MarkedSize(item));
    size_t k = 0;
    while (k < pieces.size()) {
        if (pieces[k].c == nullptr) {
            // Common text goes straight into the result unless a conflict block
            // already took its first line.
            Piece& p = pieces[k];
            if (p.written)
                out += p.common;
            else
                AppendWritten(out, *item.m_pUpgradedFile, p.first, p.end, eol, false);
            Release(pieces[k++]);
            continue;
        }
        // The block starts at the beginning of the conflict's line...
        const size_t lastBreak = out.rfind(eol);
        const size_t lineStart = lastBreak == std::string::npos ? 0 : lastBreak + eol.size();
        const std::string prefix = out.substr(lineStart);
        out.resize(lineStart);
        std::string sides[3] = {prefix, prefix, prefix};
        bool lineEnded = false;
        // ... and takes every later conflict until a line break in common text.
        while (k < pieces.size() && !lineEnded) {
            Piece& p = Written(pieces[k], item, eol);
            if (p.c != nullptr) {
                sides[0] += p.user;
                sides[1] += p.original;
                sides[2] += p.theme;
                Release(p);
                ++k;
                lineEnded = AtLineStart(sides[0], eol) && AtLineStart(sides[1], eol) && AtLineStart(sides[2], eol);
                continue;
            }
            const size_t brk = p.common.find(eol);
            const size_t take = brk == std::string::npos ? p.common.size() : brk + eol.size();
            for (std::string& side : sides)
                side += p.common.substr(0, take);
            p.common.erase(0, take);
            lineEnded = brk != std::string::npos;
            if (!lineEnded)
                Release(pieces[k++]);
        }
        for (std::string& side : sides)
            if (!AtLineStart(side, eol))
                side += eol;  // the file ends inside the block
        std::string before, after;
        if (style == ConflictStyle::kZdiff3)
            TakeCommonLines(sides[0], sides[2], eol, before, after);
        out += before;
        out += "<<<<<<< " + labels.user + eol + sides[0] + "||||||| " + labels.original + eol + sides[1] + "=======" +
               eol + sides[2] + ">>>>>>> " + labels.theme + eol;
        out += after;
        ++marked.blocks;
    }
    marked.text = std::move(out);
    return marked;
}

}  // namespace kor::upgrader
