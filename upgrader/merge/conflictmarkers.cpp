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

}  // namespace

std::string MarkedMergeText(const CTemplateUpgrade& item, const ConflictLabels& labels) {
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
        out += "<<<<<<< " + labels.user + eol + sides[0] + "||||||| " + labels.original + eol + sides[1] + "=======" +
               eol + sides[2] + ">>>>>>> " + labels.theme + eol;
    }
    return out;
}

}  // namespace kor::upgrader
