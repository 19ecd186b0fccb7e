// Splitting templates into chunks, assembling them back, and the file's archive form.
#include "upgrader/engine/templatefile.h"

#include <cerrno>
#include <algorithm>
#include <map>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace kor::upgrader {

namespace {

// Registered in kClass so that the archive can create an empty file object before reading into it.
std::unique_ptr<archive::Object> CreateFile() { return std::make_unique<CTemplateFile>(); }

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

// Reads a count, then that many chunk objects; a null object is damage and aborts the read. Append
// numbers the chunks 0, 1, 2... by position, so indexes come from order and are not taken from the
// archive.
void ReadChunkList(archive::Archive& ar, ChunkList& list) {
    list.clear();
    const size_t n = ar.ReadCount(2);
    for (size_t i = 0; i < n; ++i) {
        std::unique_ptr<CTemplateChunk> c = ar.ReadObject<CTemplateChunk>();
        if (!c)
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateFile: empty chunk");
        CTemplateFile::Append(list, std::move(c));
    }
}

// The counterpart of ReadChunkList: a count, then each chunk as an archived object.
void WriteChunkList(archive::Archive& ar, const ChunkList& list) {
    ar.WriteCount(list.size());
    for (const auto& c : list)
        ar.WriteObject(c.get());
}

}  // namespace

// Produces the form used for comparing texts. Backslashes are doubled, and each line break
// ("\r\n", "\n" or a lone "\r") becomes a backslash followed by n. Texts that differ only in break
// style therefore compare equal. For example, "a", CR, LF, "b" becomes a, backslash, n, b. Text
// without any of these characters is appended unchanged.
void AppendComparisonText(std::string& out, std::string_view text) {
    if (text.find_first_of("\\\r\n") == std::string_view::npos) {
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

const archive::ClassInfo CTemplateFile::kClass{"CTemplateFile", 4, &CreateFile};

// Keeps the rule that a chunk's m_nIndex equals its position in its list, which Owns depends on.
CTemplateChunk* CTemplateFile::Append(ChunkList& list, std::unique_ptr<CTemplateChunk> chunk) {
    chunk->m_nIndex = static_cast<int>(list.size());
    list.push_back(std::move(chunk));
    return list.back().get();
}

// `end` is exclusive, while the stored m_nEnd is the last byte. A chunk over bytes 4..6 is passed
// end=7 and stores 6. Both offsets include the line break, whose text goes to m_strEol instead of
// m_strText.
CTemplateChunk* CTemplateFile::AddChunk(ChunkList& list, std::string text, int start, int end, int line, int kind,
                                        std::string_view eol) {
    auto c = std::make_unique<CTemplateChunk>();
    c->m_strText = std::move(text);
    c->m_nStart = start;
    c->m_nEnd = end - 1;
    c->m_nLine = line;
    c->m_nKind = kind;
    c->m_bVisible = true;
    c->m_bEndOfLine = !eol.empty();
    c->m_strEol = std::string(eol);
    return Append(list, std::move(c));
}

CTemplateChunk* CTemplateFile::At(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_chunks[static_cast<size_t>(index)].get();
}

// The chunk's index must lead back to this very chunk. A copy (index -1) or another list's chunk
// with the same index is not owned.
bool CTemplateFile::Owns(const CTemplateChunk* c) const { return c != nullptr && At(c->m_nIndex) == c; }

// Picks the most frequent line end among chunks that end a line. Ties go to the first in the map's
// string order ("\n", "\r", "\r\n"), because only a strictly larger count replaces the best. With
// three "\n" and three "\r\n" the result is "\n"; with none counted it is "\r\n".
std::string CTemplateFile::DominantLineEnd() const {
    std::map<std::string, int> counts;
    for (const auto& c : m_chunks)
        if (c->m_bEndOfLine && !c->m_strEol.empty())
            ++counts[c->m_strEol];
    std::string best = "\r\n";
    int most = 0;
    for (const auto& [eol, n] : counts)
        if (n > most) {
            best = eol;
            most = n;
        }
    return best;
}

// Splits markup into tag chunks and text-line chunks. Text that runs up to a tag becomes its own
// chunk without a line break. `depth` counts nested '<' so that a tag ends only when it returns to
// zero, and '<' or '>' inside quotes is ignored.
void CTemplateFile::TokenizeMarkup(ChunkList& list, std::string_view buf) {
    // The current chunk's text is always buf[start, i]: line breaks that end a chunk
    // are skipped by moving start past them, so the text is cut out at emission.
    bool inTag = false, inQuotes = false, inComment = false;
    int depth = 0, line = 0;
    size_t start = 0;
    const auto emit = [&](size_t textEnd, size_t end, int kind, std::string_view eol) {
        AddChunk(list, std::string(buf.substr(start, textEnd - start)), static_cast<int>(start),
                 static_cast<int>(end), line, kind, eol);
        start = end;
    };
    for (size_t i = 0; i < buf.size(); ++i) {
        const char c = buf[i];
        if (c == '<' && !inQuotes) {
            // Checked before the depth update, so "<!--" opens a comment without adding to the
            // depth.
            if (buf.substr(i, 4) == "<!--")
                inComment = true;
            // Opening a tag first emits the pending text before it, so each tag starts a new
            // chunk.
            if (!inTag) {
                if (i > start)
                    emit(i, i, kKindMarkup, {});
                start = i;
            }
            inTag = true;
            if (!inComment)
                ++depth;
        } else if (c == '>' && !inQuotes) {
            if (!inComment)
                --depth;
            // Inside a comment, a '>' changes nothing unless it closes "-->".
            if (inComment && i >= 2 && buf.substr(i - 2, 3) == "-->")
                inComment = false;
            if (depth == 0 && inTag && !inComment) {
                inTag = false;
                // A line break right after a tag ends the tag's chunk.
                const std::string_view eol = LineBreakAt(buf, i + 1);
                emit(i + 1, i + 1 + eol.size(), kKindMarkup, eol);
                // Skips the consumed break; emit has already moved `start` past it.
                i += eol.size();
            }
        } else if ((c == '\r' || c == '\n') && !inTag) {
            const std::string_view eol = LineBreakAt(buf, i);
            emit(i, i + eol.size(), kKindTextLine, eol);
            i += eol.size() - 1;
            ++line;
        } else {
            if (c == '\n')
                ++line;
            if (c == '"' && !inComment)
                inQuotes = !inQuotes;
        }
    }
    // Trailing text without a break becomes the last chunk.
    if (buf.size() > start)
        emit(buf.size(), buf.size(), kKindMarkup, {});
    // Only an unbroken last chunk is marked as the file end, so a file that ends with a break has
    // no file-end chunk.
    if (!list.empty() && !list.back()->m_bEndOfLine)
        list.back()->m_bFileEnd = true;
}

// Makes one chunk per line, with the break kept apart from the text, and returns the line count.
// "a\nb\n" gives two chunks and 2; empty input gives no chunks and 0.
int CTemplateFile::SplitLines(ChunkList& list, std::string_view buf) {
    int lines = 0;
    size_t pos = 0;
    while (pos < buf.size()) {
        size_t end = buf.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = buf.size();
        const std::string_view eol = LineBreakAt(buf, end);
        AddChunk(list, std::string(buf.substr(pos, end - pos)), static_cast<int>(pos),
                 static_cast<int>(end + eol.size()), lines, kKindPlainLine, eol);
        ++lines;
        pos = end + eol.size();
    }
    if (!list.empty() && !list.back()->m_bEndOfLine)
        list.back()->m_bFileEnd = true;
    return lines;
}

// Resets the file, then picks markup format for ".html" or ".htm" in any case and plain lines
// otherwise. Any read failure sets the role to 0. A file that does not exist still succeeds, with
// no chunks; other errors are returned. An upgraded file then keeps copies of its chunks as the
// proposed version.
Status CTemplateFile::Load(const std::string& path) {
    m_strPath = path;
    m_chunks.clear();
    m_nLines = 0;
    const std::string ext = str::ToLower(path::Extension(path));
    m_nFormat = (ext == ".html" || ext == ".htm") ? kFormatMarkup : kFormatPlain;

    Result<std::string> bytes = fs::ReadFile(path);
    if (!bytes) {
        m_nRole = 0;
        if (bytes.error().code == ENOENT)
            return {};
        return bytes.error();
    }
    if (m_nFormat == kFormatMarkup) {
        TokenizeMarkup(m_chunks, *bytes);
    } else {
        m_nLines = SplitLines(m_chunks, *bytes);
    }
    if (m_nRole == kRoleUpgraded)
        KeepProposed();
    return {};
}

// Always returns true. With kTextFileBytes, each chunk's raw text is written with its own line
// end. Otherwise the comparison form is written with an added break ("\r\n" under kTextCrLf, else
// "\n"): after every chunk under kTextBreakEveryChunk, or only where a line ends. Deleted chunks
// under kTextDropDeleted keep only their break, so the line positions stay the same.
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
    // The size is estimated from the last chunk's end offset plus two bytes per chunk for breaks;
    // an m_nEnd of -1 is clamped to 0.
    out.reserve(static_cast<size_t>(std::max(0, chunks.back()->m_nEnd)) + chunks.size() * 2);
    for (const auto& c : chunks) {
        if (!c->m_bVisible && !(flags & kTextHidden))
            continue;
        if ((flags & kTextDropDeleted) && c->m_nState == kStateDeleted) {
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

// Appends detached copies (Copy resets the index, and Append renumbers it) to m_proposed without
// clearing it first.
void CTemplateFile::KeepProposed() {
    for (const auto& c : m_chunks)
        Append(m_proposed, c->Copy());
}

// Always writes the newest layout: proposed chunks, format, path, role, line count, then chunks.
// Reading follows the stored schema. Proposed chunks exist from schema 4 and the format from
// schema 2, while an extra string present up to schema 3 is discarded. Upgraded files from schemas
// 1 and 2 rebuild the proposed chunks from their chunks.
void CTemplateFile::Serialize(archive::Archive& ar) {
    if (ar.IsStoring()) {
        WriteChunkList(ar, m_proposed);
        ar.WriteInt32(m_nFormat);
        ar.WriteString(m_strPath);
        ar.WriteInt32(m_nRole);
        ar.WriteInt32(m_nLines);
        WriteChunkList(ar, m_chunks);
        return;
    }
    const uint16_t schema = ar.GetObjectSchema();
    if (schema < 1 || schema > 4)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CTemplateFile: bad schema");
    m_proposed.clear();
    if (schema >= 4)
        ReadChunkList(ar, m_proposed);
    if (schema >= 2)
        m_nFormat = ar.ReadInt32();
    m_strPath = ar.ReadString();
    if (schema <= 3)
        (void)ar.ReadString();  // a field older versions kept
    m_nRole = ar.ReadInt32();
    m_nLines = ar.ReadInt32();
    ReadChunkList(ar, m_chunks);
    if (schema <= 2 && m_nRole == kRoleUpgraded)
        KeepProposed();
}

}  // namespace kor::upgrader
