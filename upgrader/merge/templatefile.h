// A template file held as an ordered list of chunks: splitting a file into chunks,
// assembling text from them, and the file's archive form (defined with the chunk
// records, chunkrecords.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/largeblocks.h"
#include "platform/result.h"
#include "upgrader/merge/templatechunk.h"

namespace kor::upgrader {

// A large file's list runs to millions of entries: it lives in huge pages.
using ChunkList = LargeVector<std::unique_ptr<CTemplateChunk>>;

// Flags of CTemplateFile::GetText.
enum TextFlags {
    kTextBreakEveryChunk = 1,  // a line break after every chunk (one chunk per line)
    kTextHidden = 2,           // include chunks that are not visible
    kTextDropDeleted = 4,      // deleted chunks are left out (with kTextBreakEveryChunk: an empty line each)
    kTextCrLf = 8,             // added line breaks are CR LF (else LF)
    kTextShowDeleted = 16,
    kTextFileBytes = 32,       // the file's own bytes and line ends (else the comparison form)
};
inline constexpr int kTextForDiff = kTextBreakEveryChunk | kTextCrLf;                      // 9
inline constexpr int kTextForSite = kTextDropDeleted | kTextCrLf | kTextFileBytes;        // 44

enum FileFormat { kFormatMarkup = 1, kFormatPlain = 2 };

// Appends the comparison form of a chunk's text: one line whatever it holds, with
// CR, LF and CR LF written as "\n" and a backslash doubled, so that the comparison
// tool sees one line per chunk and never the line ends.
void AppendComparisonText(std::string& out, std::string_view text);

class CTemplateFile : public archive::Object {
public:
    // "CTemplateFile", schema 5 (the compact form); schemas 1 to 4, one chunk object
    // each, are read too.
    static const archive::ClassInfo kClass;
    const archive::ClassInfo& GetClassInfo() const override { return kClass; }
    void Serialize(archive::Archive& ar) override;

    explicit CTemplateFile(int nRole = 0) : m_nRole(nRole) {}

    // Reads and splits the file (markup for .htm/.html, any case; else plain text).
    // A file that does not exist gives role 0 and no chunks, and is not a failure;
    // a file that exists but cannot be read fails, with role 0.
    Status Load(const std::string& path);

    // Assembles the text of `list` (default m_chunks) into `out`; see TextFlags.
    // Without kTextFileBytes each chunk becomes one line: CR, LF (and CR LF, as one
    // break) and backslash inside a chunk are written as \n and \\, so that the
    // comparison tool sees one line per chunk and never the kind of line break.
    bool GetText(std::string& out, int flags, const ChunkList* list = nullptr) const;

    // Appends a copy of every chunk of m_chunks to m_proposed.
    void KeepProposed();

    // The chunk at a 0-based index, or nullptr outside the list.
    CTemplateChunk* At(int index) const;
    int Count() const { return static_cast<int>(m_chunks.size()); }
    // The line break most used at the end of this file's lines ("\r\n" when none).
    std::string DominantLineEnd() const;

    // Appends a chunk.
    static CTemplateChunk* Append(ChunkList& list, std::unique_ptr<CTemplateChunk> chunk);
    // A new visible chunk made of text[start, end) of its file, with the line break
    // `eol` after it ("" for none), appended to the list.
    static CTemplateChunk* AddChunk(ChunkList& list, std::string_view text, int start, int end, int line, int kind,
                                    std::string_view eol = {});
    // Splits markup: tags (over several lines included), template tags ("{% %}",
    // "{{ }}"), text runs, and script, style and comment contents line by line.
    static void TokenizeMarkup(ChunkList& list, std::string_view buffer);
    // Splits plain text into lines (LF, CR LF or CR); returns the number of lines.
    static int SplitLines(ChunkList& list, std::string_view buffer);

    std::string m_strPath;
    int m_nLines = 0;
    int m_nRole = 0;
    ChunkList m_chunks;
    ChunkList m_proposed;
    int m_nFormat = kFormatMarkup;

private:
    void ReadCompact(archive::Archive& ar);
};

}  // namespace kor::upgrader
