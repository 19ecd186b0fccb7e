// Chunk copies, printing and the chunk's archive form.
#include "upgrader/merge/templatechunk.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <ostream>
#include <vector>

namespace kor::upgrader {

namespace {
const std::string kCrLf = "\r\n";

std::unique_ptr<archive::Object> CreateChunk() { return std::make_unique<CTemplateChunkObject>(); }

// Older documents marked line breaks inside markup with these two bytes and wrote
// every one of them back as a line break; reading them keeps that meaning.
std::string FromOldMarkers(std::string s) {
    for (char& c : s) {
        if (c == '\x9C')
            c = '\r';
        else if (c == '\x9B')
            c = '\n';
    }
    return s;
}
}  // namespace

const archive::ClassInfo CTemplateChunk::kClass{"CTemplateChunk", 2, &CreateChunk};

namespace {

// Blocks of one size, handed out from slabs and taken back into a free list. The
// slabs live as long as the process: a chunk may be freed on another thread than
// the one that made it, and then joins that thread's list.
class ChunkPool {
public:
    void* Take() {
        if (m_free != nullptr) {
            FreeBlock* b = m_free;
            m_free = b->next;
            return b;
        }
        if (m_next == m_end)
            NewSlab();
        return m_next++;
    }
    void Give(void* p) noexcept {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = m_free;
        m_free = b;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct alignas(alignof(CTemplateChunk)) alignas(FreeBlock) Block {
        unsigned char bytes[sizeof(CTemplateChunk)];
    };
    // A slab is one huge page where the system has them: a large file's chunks then
    // cost a few page faults instead of one per 4 KB.
    static constexpr size_t kSlabBytes = size_t{2} << 20;
    struct FreeSlab {
        void operator()(void* p) const noexcept { std::free(p); }
    };
    void NewSlab() {
        void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
        if (slab == nullptr)
            throw std::bad_alloc();
        m_slabs.emplace_back(slab);
#ifdef MADV_HUGEPAGE
        (void)madvise(slab, kSlabBytes, MADV_HUGEPAGE);
#endif
        m_next = static_cast<Block*>(slab);
        m_end = m_next + kSlabBytes / sizeof(Block);
    }
    std::vector<std::unique_ptr<void, FreeSlab>> m_slabs;
    Block* m_next = nullptr;
    Block* m_end = nullptr;
    FreeBlock* m_free = nullptr;
};

ChunkPool& ThreadPool() {
    // Never destroyed: chunks of this thread may outlive it.
    thread_local ChunkPool* pool = new ChunkPool;  // NOLINT: intentionally immortal
    return *pool;
}

}  // namespace

void* CTemplateChunk::operator new(size_t size) {
    if (size != sizeof(CTemplateChunk))
        return ::operator new(size);
    return ThreadPool().Take();
}

void CTemplateChunk::operator delete(void* p, size_t size) noexcept {
    if (p == nullptr)
        return;
    if (size != sizeof(CTemplateChunk)) {
        ::operator delete(p);
        return;
    }
    ThreadPool().Give(p);
}

std::ostream& operator<<(std::ostream& os, const ChunkRange& r) {
    if (r.IsNone())
        return os << "none";
    return os << r.first << ".." << r.last;
}

namespace {
const std::string kBreaks[] = {"", "\r\n", "\n", "\r"};
}  // namespace

LineBreak& LineBreak::operator=(std::string_view bytes) {
    // Codes as kBreaks numbers them; called for every chunk a file is split into.
    m_code = bytes.size() == 2   ? (bytes[0] == '\r' && bytes[1] == '\n' ? 1 : 0)
             : bytes.size() == 1 ? (bytes[0] == '\n' ? 2 : bytes[0] == '\r' ? 3 : 0)
                                 : 0;
    return *this;
}

const std::string& LineBreak::str() const { return kBreaks[m_code]; }

const std::string& CTemplateChunk::LineEnd() const { return m_strEol.empty() ? kCrLf : m_strEol.str(); }

std::unique_ptr<CTemplateChunk> CTemplateChunk::Copy() const {
    return std::make_unique<CTemplateChunk>(*this);
}

void CTemplateChunk::Serialize(archive::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_strText);
        ar.WriteInt32(m_nKind);
        ar.WriteInt32(m_nLine);
        ar.WriteInt32(m_nState);
        ar.WriteInt32(m_nStart);
        ar.WriteInt32(m_nEnd);
        ar.WriteBool(m_bEndOfLine);
        ar.WriteBool(m_bVisible);
        ar.WriteString(m_strEol.str());
        return;
    }
    const uint16_t schema = ar.GetObjectSchema();
    if (schema != 1 && schema != 2)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CTemplateChunk: bad schema");
    m_strText = ar.ReadString();
    const int32_t kind = ar.ReadInt32();
    if (!FitsKind(kind))
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateChunk: bad kind");
    m_nKind = static_cast<int16_t>(kind);
    m_nLine = ar.ReadInt32();
    m_nState = ar.ReadInt32();
    m_nStart = ar.ReadInt32();
    m_nEnd = ar.ReadInt32();
    m_bEndOfLine = ar.ReadBool();
    m_bVisible = ar.ReadBool();
    // Offsets point into a file whose text the document holds, so none lies beyond
    // the document: a larger one is damage.
    const auto limit = static_cast<int64_t>(ar.InputSize());
    for (const int offset : {m_nStart, m_nEnd})
        if (offset < -1 || offset > limit)
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateChunk: offset out of range");
    if (schema == 1) {
        m_strText = FromOldMarkers(m_strText.str());
        m_strEol = m_bEndOfLine ? kCrLf : std::string();
    } else {
        const std::string eol = ar.ReadString();
        if (eol != "" && eol != "\r\n" && eol != "\n" && eol != "\r")
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateChunk: bad line end");
        m_strEol = eol;
    }
}

std::ostream& operator<<(std::ostream& os, const CTemplateChunk& c) {
    os << '[' << c.m_nState << "] \"";
    for (unsigned char ch : c.m_strText) {
        if (ch == '\r')
            os << "\\r";
        else if (ch == '\n')
            os << "\\n";
        else if (ch < 32 || ch >= 127)
            os << "\\x" << "0123456789abcdef"[ch >> 4] << "0123456789abcdef"[ch & 15];
        else
            os << ch;
    }
    os << '"';
    if (c.m_bEndOfLine)
        os << (c.m_strEol == "\n" ? " LF" : c.m_strEol == "\r" ? " CR" : " CRLF");
    return os;
}

void PrintTo(const CTemplateChunk& c, std::ostream* os) { *os << c; }

}  // namespace kor::upgrader
