// One chunk of a template file: a tag or text run of markup, or a line of plain text,
// with the state the three-way merge gives it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/archive/archive.h"
#include "upgrader/merge/chunktext.h"

namespace kor::upgrader {

// A range of chunk indices (both 0-based, inclusive) in another file; none when
// first < 0. Kept as two integers: chunk counts are not bounded by 65536.
struct ChunkRange {
    int first = -1;
    int last = -1;
    static ChunkRange Of(int f, int l) { return ChunkRange{f, l}; }
    bool IsNone() const { return first < 0; }
    bool operator==(const ChunkRange&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ChunkRange& r);

// File roles (bits).
enum FileRole { kRoleOld = 1, kRoleUser = 2, kRoleNew = 4, kRoleUpgraded = 8 };

// States of a chunk of the merged file (also its colour in the review window).
enum ChunkState {
    kStateStandard = 0,
    kStateUserModified = 2,
    kStateNewTheme = 4,
    kStateDeleted = 256,
    kStateNewUser = 512,
    // Both the user and the new theme changed this place differently: the merge
    // holds the user's chunks and then the theme's, all in this state, until the
    // user settles it.
    kStateConflict = 1024,
};
// In the three source files the state is a set of bits: present in a file is its
// role bit; part of a change block against a file is its role bit times 16.
inline constexpr int ChangedAgainst(int role) { return role * 16; }

// The line break after a chunk: none, CR LF, LF or CR, kept in one byte and read as
// its bytes. Other bytes are never a line break and are kept as none.
class LineBreak {
public:
    LineBreak() = default;
    LineBreak(std::string_view bytes) { *this = bytes; }  // NOLINT: reads as the bytes it holds
    LineBreak& operator=(std::string_view bytes);
    const std::string& str() const;
    operator const std::string&() const { return str(); }  // NOLINT
    bool empty() const { return m_code == 0; }
    size_t size() const { return str().size(); }
    friend bool operator==(const LineBreak&, const LineBreak&) = default;
    friend bool operator==(const LineBreak& a, std::string_view b) { return a.str() == b; }

private:
    uint8_t m_code = 0;
};

// Chunk kinds.
enum ChunkKind { kKindMarkup = 1, kKindTextLine = 3, kKindPlainLine = 5 };

// A chunk is a plain value of 32 bytes: a large template has millions of them in
// each of its versions, so every field is as small as what it holds allows, and
// what a single step needs (which of the user's chunks the merge took, a chunk's
// place in its list) is kept by that step, not in every chunk. Documents stored
// chunks as objects of their own ("CTemplateChunk"); CTemplateChunkObject reads
// and writes that form.
class CTemplateChunk {
public:
    // The archive class of a stored chunk; its objects are CTemplateChunkObject.
    static const archive::ClassInfo kClass;  // "CTemplateChunk"
    // Schema 2 stores the line end; schema 1 (older documents) is read too.
    void Serialize(archive::Archive& ar);

    // Chunks are made and freed by the hundred thousand: they come from per-thread
    // pools of equal blocks instead of one heap allocation each. Memory of freed
    // chunks is kept for the next ones.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    // A copy with text, kind, line, offsets, flags and state; not yet in a list.
    std::unique_ptr<CTemplateChunk> Copy() const;

    // The bytes written after the text when the chunk ends a line.
    const std::string& LineEnd() const;

    // The chunk's bytes exactly as in the file, line breaks inside markup included;
    // the line break that ends the chunk is not part of it (see m_strEol).
    ChunkText m_strText;
    int m_nStart = -1;  // offset of the first byte in the file
    int m_nEnd = -1;    // offset of the last byte, line break included
    int m_nLine = -1;   // line counter when the chunk was made
    int m_nState = 0;
    // One of ChunkKind; documents hold no other kind (one outside 16 bits is refused
    // when read).
    int16_t m_nKind = -1;
    LineBreak m_strEol;              // the line break's bytes: "\r\n", "\n" or "\r" ("" = "\r\n")
    bool m_bEndOfLine : 1 = false;   // a line break follows this chunk in the file
    bool m_bVisible : 1 = false;
    // Not stored: whether it was its file's last chunk with no line break after it.
    bool m_bFileEnd : 1 = false;
};
static_assert(sizeof(CTemplateChunk) == 32, "a chunk is 32 bytes");

// A kind as a chunk keeps it; false when it does not fit.
inline bool FitsKind(int64_t kind) { return kind >= INT16_MIN && kind <= INT16_MAX; }

// A chunk stored as an object of its own, as older documents hold them.
class CTemplateChunkObject : public archive::Object {
public:
    const archive::ClassInfo& GetClassInfo() const override { return CTemplateChunk::kClass; }
    void Serialize(archive::Archive& ar) override { chunk.Serialize(ar); }
    CTemplateChunk chunk;
};

std::ostream& operator<<(std::ostream& os, const CTemplateChunk& c);
void PrintTo(const CTemplateChunk& c, std::ostream* os);

}  // namespace kor::upgrader
