// Compact chunk lists for the upgrade document, and the template file's archive form
// that stores them.
#include "upgrader/merge/chunkrecords.h"

#include <cstdint>

namespace kor::upgrader {

namespace {

// Flag bits of a record.
enum : uint8_t {
    kEndOfLine = 1,
    kVisible = 2,
    kEolShift = 2,    // 2 bits: 0 "", 1 CR LF, 2 LF, 3 CR
    kKindShift = 4,   // 2 bits: 0 stored, 1 markup, 2 text line, 3 plain line
    kPositions = 64,  // start, end and line stored (as differences from the expected)
    kUnknownBits = 128,
};

constexpr int64_t kMaxOffset = int64_t{1} << 30;

const char* const kEols[] = {"", "\r\n", "\n", "\r"};
const int kKinds[] = {0, kKindMarkup, kKindTextLine, kKindPlainLine};

[[noreturn]] void Bad(const char* why) {
    throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, std::string("chunk records: ") + why);
}

void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
void PutSigned(std::string& out, int64_t v) {
    PutVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

class RecordReader {
public:
    explicit RecordReader(std::string_view s) : m_s(s) {}
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_s.size())
                Bad("a record is cut short");
            const auto b = static_cast<uint8_t>(m_s[m_pos++]);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        Bad("a number is too long");
    }
    int64_t Signed() {
        const uint64_t v = Varint();
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    int Int() {
        const int64_t v = Signed();
        if (v < INT32_MIN || v > INT32_MAX)
            Bad("a number is out of range");
        return static_cast<int>(v);
    }
    uint8_t Byte() {
        if (m_pos >= m_s.size())
            Bad("a record is cut short");
        return static_cast<uint8_t>(m_s[m_pos++]);
    }
    bool AtEnd() const { return m_pos == m_s.size(); }

private:
    std::string_view m_s;
    size_t m_pos = 0;
};

int EolCode(const CTemplateChunk& c) {
    for (int k = 1; k < 4; ++k)
        if (c.m_strEol == kEols[k])
            return k;
    return 0;
}

int KindCode(int kind) {
    for (int k = 1; k < 4; ++k)
        if (kind == kKinds[k])
            return k;
    return 0;
}

// Line breaks in a chunk and after it (CR LF counts once).
int Breaks(const CTemplateChunk& c) {
    int n = c.m_bEndOfLine ? 1 : 0;
    const std::string_view t = c.m_strText;
    for (size_t i = 0; i < t.size(); ++i)
        n += t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'));
    return n;
}

// What a chunk's offsets and line are when it follows `prev` in its file.
struct Expected {
    int64_t start = 0, line = 0;
    void After(const CTemplateChunk& c) {
        start = static_cast<int64_t>(c.m_nEnd) + 1;
        line = static_cast<int64_t>(c.m_nLine) + Breaks(c);
    }
    int64_t End(const CTemplateChunk& c) const {
        const size_t eol = c.m_bEndOfLine ? c.LineEnd().size() : 0;
        return start + static_cast<int64_t>(c.m_strText.size() + eol) - 1;
    }
};

std::unique_ptr<archive::Object> CreateFile() { return std::make_unique<CTemplateFile>(); }

void ReadChunkList(archive::Archive& ar, ChunkList& list) {
    list.clear();
    const size_t n = ar.ReadCount(2);
    for (size_t i = 0; i < n; ++i) {
        std::unique_ptr<CTemplateChunkObject> c = ar.ReadObject<CTemplateChunkObject>();
        if (!c)
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateFile: empty chunk");
        CTemplateFile::Append(list, std::make_unique<CTemplateChunk>(std::move(c->chunk)));
        ar.Forget(c.get());  // the stored object is gone once its chunk is in the list
    }
}

}  // namespace

void WriteChunkRecords(archive::Archive& ar, const ChunkList& list) {
    size_t textBytes = 0;
    for (const auto& c : list)
        textBytes += c->m_strText.size();
    std::string texts, records;
    texts.reserve(textBytes);
    records.reserve(list.size() * 4);
    Expected e;
    for (const auto& p : list) {
        const CTemplateChunk& c = *p;
        texts += c.m_strText;
        const int kind = KindCode(c.m_nKind);
        const bool positions = c.m_nStart != e.start || c.m_nEnd != e.End(c) || c.m_nLine != e.line;
        PutVarint(records, c.m_strText.size());
        records += static_cast<char>((c.m_bEndOfLine ? kEndOfLine : 0) | (c.m_bVisible ? kVisible : 0) |
                                     (EolCode(c) << kEolShift) | (kind << kKindShift) | (positions ? kPositions : 0));
        PutSigned(records, c.m_nState);
        if (kind == 0)
            PutSigned(records, c.m_nKind);
        if (positions) {
            PutSigned(records, c.m_nStart - e.start);
            PutSigned(records, c.m_nEnd - e.End(c));
            PutSigned(records, c.m_nLine - e.line);
        }
        e.After(c);
    }
    ar.WriteUInt32(static_cast<uint32_t>(list.size()));
    ar.WriteString(texts);
    ar.WriteString(records);
}

void ReadChunkRecords(archive::Archive& ar, ChunkList& list) {
    list.clear();
    const uint32_t count = ar.ReadUInt32();
    const std::string texts = ar.ReadString();
    const std::string records = ar.ReadString();
    if (count > records.size() / 3)  // a record takes at least three bytes
        Bad("more chunks than records");
    list.reserve(count);
    RecordReader in(records);
    size_t at = 0;
    Expected e;
    for (uint32_t k = 0; k < count; ++k) {
        auto c = std::make_unique<CTemplateChunk>();
        const uint64_t length = in.Varint();
        if (length > texts.size() - at)
            Bad("a text runs past the texts");
        c->m_strText = std::string_view(texts).substr(at, length);
        at += length;
        const uint8_t flags = in.Byte();
        if (flags & kUnknownBits)
            Bad("unknown flags");
        c->m_bEndOfLine = (flags & kEndOfLine) != 0;
        c->m_bVisible = (flags & kVisible) != 0;
        c->m_strEol = kEols[(flags >> kEolShift) & 3];
        c->m_nState = in.Int();
        const int kind = (flags >> kKindShift) & 3;
        const int64_t storedKind = kind != 0 ? kKinds[kind] : in.Int();
        if (!FitsKind(storedKind))
            Bad("a kind is out of range");
        c->m_nKind = static_cast<int16_t>(storedKind);
        int64_t start = e.start, end = e.End(*c), line = e.line;
        if (flags & kPositions) {
            // A damaged delta must not overflow before the range check below sees it.
            for (int64_t* field : {&start, &end, &line})
                if (__builtin_add_overflow(*field, in.Signed(), field))
                    Bad("an offset is out of range");
        }
        // Offsets say where a chunk stood in its file; nothing is sized from them. They
        // are not bounded by this document's size: a document of an earlier version,
        // larger for the same texts, may hold offsets beyond what this form takes, and it
        // must still be saved and opened again. No template comes near 1 GiB, and an
        // offset plus a chunk's length must stay within an int.
        for (const int64_t offset : {start, end})
            if (offset < -1 || offset > kMaxOffset)
                Bad("an offset is out of range");
        if (line < INT32_MIN || line > INT32_MAX)
            Bad("a line is out of range");
        c->m_nStart = static_cast<int>(start);
        c->m_nEnd = static_cast<int>(end);
        c->m_nLine = static_cast<int>(line);
        e.After(*c);
        CTemplateFile::Append(list, std::move(c));
    }
    if (!in.AtEnd() || at != texts.size())
        Bad("records or texts left over");
}

bool SameStoredChunks(const ChunkList& a, const ChunkList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const CTemplateChunk& x = *a[i];
        const CTemplateChunk& y = *b[i];
        if (x.m_strText != y.m_strText || x.m_bEndOfLine != y.m_bEndOfLine || x.m_strEol != y.m_strEol ||
            x.m_nKind != y.m_nKind || x.m_nLine != y.m_nLine || x.m_nStart != y.m_nStart || x.m_nEnd != y.m_nEnd ||
            x.m_bVisible != y.m_bVisible || x.m_nState != y.m_nState)
            return false;
    }
    return true;
}

// ------------------------------------------------------------------ the file's archive form

// The proposal as stored in the compact form: none, the same as the chunks (a merge
// the user has not edited), or a list of its own.
enum ProposalForm { kNoProposal = 0, kProposalIsChunks = 1, kOwnProposal = 2 };

const archive::ClassInfo CTemplateFile::kClass{"CTemplateFile", 5, &CreateFile};

void CTemplateFile::ReadCompact(archive::Archive& ar) {
    m_nFormat = ar.ReadInt32();
    m_strPath = ar.ReadString();
    m_nRole = ar.ReadInt32();
    m_nLines = ar.ReadInt32();
    ReadChunkRecords(ar, m_chunks);
    m_proposed.clear();
    switch (ar.ReadInt32()) {
    case kNoProposal:
        break;
    case kProposalIsChunks:
        KeepProposed();
        break;
    case kOwnProposal:
        ReadChunkRecords(ar, m_proposed);
        break;
    default:
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateFile: bad proposal form");
    }
}

void CTemplateFile::Serialize(archive::Archive& ar) {
    if (ar.IsStoring()) {
        // Schema 5: the compact form, each text stored once.
        ar.WriteInt32(m_nFormat);
        ar.WriteString(m_strPath);
        ar.WriteInt32(m_nRole);
        ar.WriteInt32(m_nLines);
        WriteChunkRecords(ar, m_chunks);
        const int form = m_proposed.empty()                         ? kNoProposal
                         : SameStoredChunks(m_proposed, m_chunks) ? kProposalIsChunks
                                                                  : kOwnProposal;
        ar.WriteInt32(form);
        if (form == kOwnProposal)
            WriteChunkRecords(ar, m_proposed);
        return;
    }
    const uint16_t schema = ar.GetObjectSchema();
    if (schema < 1 || schema > 5)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CTemplateFile: bad schema");
    if (schema == 5) {
        ReadCompact(ar);
        return;
    }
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
