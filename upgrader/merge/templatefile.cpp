// Splitting templates into chunks and assembling them back (the file's archive form
// is in chunkrecords.cpp).
#include "upgrader/merge/templatefile.h"

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <map>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace kor::upgrader {

namespace {

// The line break starting at `i` ("\r\n", "\n", "\r"), or "" when there is none.
std::string_view LineBreakAt(std::string_view buf, size_t i) {
    if (i >= buf.size())
        return {};
    if (buf[i] == '\n')
        return buf.substr(i, 1);
    if (buf[i] == '\r')
        return buf.substr(i, (i + 1 < buf.size() && buf[i + 1] == '\n') ? 2 : 1);
    return {};
}

}  // namespace

void AppendComparisonText(std::string& out, std::string_view text) {
    const auto special = [](char c) { return c == '\\' || c == '\r' || c == '\n'; };
    if (std::none_of(text.begin(), text.end(), special)) {
        out += text;
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
        } else {
            out += c;
        }
    }
}

CTemplateChunk* CTemplateFile::Append(ChunkList& list, std::unique_ptr<CTemplateChunk> chunk) {
    list.push_back(std::move(chunk));
    return list.back().get();
}

CTemplateChunk* CTemplateFile::AddChunk(ChunkList& list, std::string_view text, int start, int end, int line, int kind,
                                        std::string_view eol) {
    auto c = std::make_unique<CTemplateChunk>();
    c->m_strText = text;
    c->m_nStart = start;
    c->m_nEnd = end - 1;
    c->m_nLine = line;
    c->m_nKind = kind;
    c->m_bVisible = true;
    c->m_bEndOfLine = !eol.empty();
    c->m_strEol = eol;
    return Append(list, std::move(c));
}

CTemplateChunk* CTemplateFile::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_chunks[static_cast<size_t>(index)].get();
}

std::string CTemplateFile::DominantLineEnd() const {
    // Counted per kind, a tie going to the first of LF, CR, CR LF.
    static const std::string kKinds[] = {"\n", "\r", "\r\n"};
    int counts[3] = {0, 0, 0};
    for (const auto& c : m_chunks)
        if (c->m_bEndOfLine && !c->m_strEol.empty())
            for (int k = 0; k < 3; ++k)
                counts[k] += c->m_strEol == kKinds[k];
    std::string best = "\r\n";
    int most = 0;
    for (int k = 0; k < 3; ++k)
        if (counts[k] > most) {
            best = kKinds[k];
            most = counts[k];
        }
    return best;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A '<' opens a tag only when a name, an end tag, a declaration, a processing
// instruction or a server tag follows; "a < b" in text is text.
bool OpensTag(std::string_view buf, size_t i) {
    if (i + 1 >= buf.size())
        return false;
    const char next = buf[i + 1];
    return IsAsciiLetter(next) || next == '/' || next == '!' || next == '?' || next == '%';
}

bool StartsWithNoCase(std::string_view buf, size_t i, std::string_view what) {
    if (buf.size() - i < what.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (AsciiLower(buf[i + k]) != what[k])
            return false;
    return true;
}

size_t FindNoCase(std::string_view buf, size_t from, std::string_view what) {
    for (size_t i = buf.find('<', from); i != std::string_view::npos; i = buf.find('<', i + 1))
        if (StartsWithNoCase(buf, i, what))
            return i;
    return std::string_view::npos;
}

// Splits one markup buffer. Every byte ends up in exactly one chunk, so that the
// chunks assemble back into the buffer. A stray character never leaves the splitter
// inside a tag for the rest of the file: '>' outside a tag is text, a tag that never
// closes is text, script and style contents and comments are split per line, and
// template tags ("{% %}", "{{ }}") are chunks of their own whose '>' means nothing.
class MarkupSplitter {
public:
    MarkupSplitter(ChunkList& list, std::string_view buf) : m_list(list), m_buf(buf), m_lastGt(buf.rfind('>')) {}

    void Run() {
        size_t i = 0;
        while (i < m_buf.size()) {
            const char c = m_buf[i];
            if (c == '<' && OpensTag(m_buf, i))
                i = Tag(i);
            else if (c == '{' && TemplateTagEnd(i) != std::string_view::npos)
                i = TemplateTag(i);
            else if (c == '\r' || c == '\n')
                i = TextLineEnd(i);
            else
                ++i;
        }
        if (m_buf.size() > m_start)
            Emit(m_buf.size(), m_buf.size(), kKindMarkup);
        if (!m_list.empty() && !m_list.back()->m_bEndOfLine)
            m_list.back()->m_bFileEnd = true;
    }

private:
    // Emits buf[m_start, textEnd) with the line break buf[textEnd, end) after it.
    void Emit(size_t textEnd, size_t end, int kind) {
        const std::string_view eol = m_buf.substr(textEnd, end - textEnd);
        CTemplateFile::AddChunk(m_list, m_buf.substr(m_start, textEnd - m_start),
                                static_cast<int>(m_start), static_cast<int>(end), m_line, kind, eol);
        for (size_t k = m_start; k < end; ++k)
            m_line += m_buf[k] == '\n' || (m_buf[k] == '\r' && (k + 1 >= end || m_buf[k + 1] != '\n'));
        m_start = end;
    }
    // Text before a chunk that starts at `i` on the same line.
    void FlushTextBefore(size_t i) {
        if (i > m_start)
            Emit(i, i, kKindMarkup);
    }
    // Emits buf[m_start, end) as markup, with a line break that follows directly.
    size_t EmitMarkupTo(size_t end) {
        const size_t eol = LineBreakAt(m_buf, end).size();
        Emit(end, end + eol, kKindMarkup);
        return end + eol;
    }
    // Emits buf[m_start, end) one chunk per line (text runs), the last piece as
    // markup with a line break that follows `end` directly.
    size_t EmitLinesTo(size_t end, bool lastIsMarkup) {
        for (size_t i = m_start; i < end;) {
            const std::string_view eol = LineBreakAt(m_buf, i);
            if (eol.empty()) {
                ++i;
                continue;
            }
            if (i + eol.size() > end)
                break;  // a CR LF cut by `end`: it stays with the last piece
            Emit(i, i + eol.size(), kKindTextLine);
            i = m_start;
        }
        if (end == m_start)
            return end;
        if (lastIsMarkup)
            return EmitMarkupTo(end);
        Emit(end, end, kKindMarkup);
        return end;
    }

    size_t TextLineEnd(size_t i) {
        const size_t eol = LineBreakAt(m_buf, i).size();
        Emit(i, i + eol, kKindTextLine);
        return i + eol;
    }

    size_t Tag(size_t i) {
        if (m_buf.substr(i, 4) == "<!--")
            return Comment(i);
        const size_t end = TagEnd(i);
        if (end == std::string_view::npos)
            return i + 1;  // never closes: text
        FlushTextBefore(i);
        const bool selfClosing = end >= 2 && m_buf[end - 2] == '/';
        size_t next = EmitMarkupTo(end);
        if (!selfClosing) {
            if (StartsWithNoCase(m_buf, i, "<script") && !IsNameChar(i + 7))
                next = RawText(next, "</script");
            else if (StartsWithNoCase(m_buf, i, "<style") && !IsNameChar(i + 6))
                next = RawText(next, "</style");
        }
        return next;
    }

    bool IsNameChar(size_t i) const {
        if (i >= m_buf.size())
            return false;
        const char c = m_buf[i];
        return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
    }

    // The position after the '>' that closes the tag opened at `i`, or npos. Quoted
    // values and template tags hide their '>'; a nested server tag ("<%= x %>")
    // needs its own '>' first. Any other '>' closes the tag, so that a '<' in text
    // ("if a<b") takes at most the text up to the next tag's end.
    size_t TagEnd(size_t i) const {
        if (m_lastGt == std::string_view::npos || i > m_lastGt)
            return std::string_view::npos;  // no '>' left: known without a scan
        int depth = 1;
        char quote = 0;
        for (size_t j = i + 1; j < m_buf.size(); ++j) {
            const char c = m_buf[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '{' && TemplateTagEnd(j) != std::string_view::npos) {
                j = TemplateTagEnd(j) - 1;
            } else if (c == '<' && j + 1 < m_buf.size() && (m_buf[j + 1] == '%' || m_buf[j + 1] == '?')) {
                ++depth;
            } else if (c == '>' && --depth == 0) {
                return j + 1;
            }
        }
        return std::string_view::npos;
    }

    // "{%" ... "%}" or "{{" ... "}}" starting at `i`: the position after the closer,
    // or npos. Once a closer is missing from some point on, it is missing from every
    // later point too, which keeps the search linear.
    size_t TemplateTagEnd(size_t i) const {
        if (i + 1 >= m_buf.size() || (m_buf[i + 1] != '%' && m_buf[i + 1] != '{'))
            return std::string_view::npos;
        const bool percent = m_buf[i + 1] == '%';
        size_t& noCloserFrom = percent ? m_noPercentCloserFrom : m_noBraceCloserFrom;
        if (i >= noCloserFrom)
            return std::string_view::npos;
        const size_t close = m_buf.find(percent ? "%}" : "}}", i + 2);
        if (close == std::string_view::npos) {
            noCloserFrom = i;
            return close;
        }
        return close + 2;
    }

    size_t TemplateTag(size_t i) {
        FlushTextBefore(i);
        return EmitMarkupTo(TemplateTagEnd(i));
    }

    // A comment, split per line; its last line ends with "-->" (or the file).
    size_t Comment(size_t i) {
        FlushTextBefore(i);
        const size_t close = m_buf.find("-->", i + 4);
        const size_t end = close == std::string_view::npos ? m_buf.size() : close + 3;
        return EmitLinesTo(end, true);
    }

    // Script or style contents up to their end tag (or the file), split per line.
    size_t RawText(size_t from, std::string_view endTag) {
        size_t end = FindNoCase(m_buf, from, endTag);
        if (end == std::string_view::npos)
            end = m_buf.size();
        return EmitLinesTo(end, false);
    }

    ChunkList& m_list;
    std::string_view m_buf;
    size_t m_start = 0;  // first byte of the chunk being gathered
    int m_line = 0;      // line breaks before m_start
    size_t m_lastGt;     // the buffer's last '>' (npos: none)
    mutable size_t m_noPercentCloserFrom = std::string_view::npos;
    mutable size_t m_noBraceCloserFrom = std::string_view::npos;
};

}  // namespace

void CTemplateFile::TokenizeMarkup(ChunkList& list, std::string_view buf) {
    // Markup averages 7 (dense tables) to 17 bytes a chunk: room for the dense kind,
    // so that a large file's list is never moved while it grows. The part of it a
    // file does not use is never touched and costs no memory.
    list.reserve(list.size() + buf.size() / 6);
    MarkupSplitter(list, buf).Run();
}

int CTemplateFile::SplitLines(ChunkList& list, std::string_view buf) {
    int lines = 0;
    size_t pos = 0;
    while (pos < buf.size()) {
        size_t end = buf.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = buf.size();
        const std::string_view eol = LineBreakAt(buf, end);
        AddChunk(list, buf.substr(pos, end - pos), static_cast<int>(pos),
                 static_cast<int>(end + eol.size()), lines, kKindPlainLine, eol);
        ++lines;
        pos = end + eol.size();
    }
    if (!list.empty() && !list.back()->m_bEndOfLine)
        list.back()->m_bFileEnd = true;
    return lines;
}

Status CTemplateFile::Load(const std::string& path) {
    m_strPath = path;
    m_chunks.clear();
    m_nLines = 0;
    const std::string ext = str::ToLower(path::Extension(path));
    m_nFormat = (ext == ".html" || ext == ".htm") ? kFormatMarkup : kFormatPlain;

    Result<LargeVector<char>> bytes = fs::ReadLargeFile(path);
    if (!bytes) {
        m_nRole = 0;
        if (bytes.error().code == ENOENT)
            return {};
        return bytes.error();
    }
    if (m_nFormat == kFormatMarkup) {
        TokenizeMarkup(m_chunks, std::string_view(bytes->data(), bytes->size()));
    } else {
        m_nLines = SplitLines(m_chunks, std::string_view(bytes->data(), bytes->size()));
    }
    if (m_nRole == kRoleUpgraded)
        KeepProposed();
    return {};
}

bool CTemplateFile::GetText(std::string& out, int flags, const ChunkList* list) const {
    out.clear();
    const ChunkList& chunks = list ? *list : m_chunks;
    if (chunks.empty())
        return true;
    const bool fileBytes = (flags & kTextFileBytes) != 0;
    const char* added = (flags & kTextCrLf) ? "\r\n" : "\n";
    const auto lineBreak = [&](const CTemplateChunk& c) {
        if (fileBytes && c.m_bEndOfLine)
            out += c.LineEnd();
        else if ((flags & kTextBreakEveryChunk) || c.m_bEndOfLine)
            out += added;
    };
    // Sized from the texts themselves: offsets read from a document are not trusted.
    size_t bytes = 0;
    for (const auto& c : chunks)
        bytes += c->m_strText.size() + 2;
    out.reserve(bytes);
    for (const auto& c : chunks) {
        if (!c->m_bVisible && !(flags & kTextHidden))
            continue;
        if ((flags & kTextDropDeleted) && c->m_nState == kStateDeleted) {
            // A deleted chunk takes its line break with it; only the one-chunk-per-line
            // form keeps the line, so that line numbers stay chunk indices.
            if (flags & kTextBreakEveryChunk)
                lineBreak(*c);
            continue;
        }
        if (fileBytes)
            out += c->m_strText;
        else
            AppendComparisonText(out, c->m_strText);
        lineBreak(*c);
    }
    return true;
}

void CTemplateFile::KeepProposed() {
    m_proposed.reserve(m_proposed.size() + m_chunks.size());
    for (const auto& c : m_chunks)
        Append(m_proposed, c->Copy());
}

}  // namespace kor::upgrader
