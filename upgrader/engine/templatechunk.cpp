// Chunk copies, printing and the chunk's archive form.
#include "upgrader/engine/templatechunk.h"

#include <cstdint>
#include <ostream>

namespace kor::upgrader {

namespace {
const std::string kCrLf = "\r\n";

std::unique_ptr<archive::Object> CreateChunk() { return std::make_unique<CTemplateChunk>(); }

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

std::ostream& operator<<(std::ostream& os, const ChunkRange& r) {
    if (r.IsNone())
        return os << "none";
    return os << r.first << ".." << r.last;
}

const std::string& CTemplateChunk::LineEnd() const { return m_strEol.empty() ? kCrLf : m_strEol; }

std::unique_ptr<CTemplateChunk> CTemplateChunk::Copy() const {
    auto c = std::make_unique<CTemplateChunk>(*this);
    c->m_nIndex = -1;
    return c;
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
        ar.WriteString(m_strEol);
        return;
    }
    const uint16_t schema = ar.GetObjectSchema();
    if (schema != 1 && schema != 2)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CTemplateChunk: bad schema");
    m_strText = ar.ReadString();
    m_nKind = ar.ReadInt32();
    m_nLine = ar.ReadInt32();
    m_nState = ar.ReadInt32();
    m_nStart = ar.ReadInt32();
    m_nEnd = ar.ReadInt32();
    m_bEndOfLine = ar.ReadBool();
    m_bVisible = ar.ReadBool();
    // Offsets point into a file whose text the document holds, so none lies beyond
    // the document: a larger one is damage, and text assembly would reserve it.
    const auto limit = static_cast<int64_t>(ar.InputSize());
    for (const int offset : {m_nStart, m_nEnd})
        if (offset < -1 || offset > limit)
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateChunk: offset out of range");
    if (schema == 1) {
        m_strText = FromOldMarkers(std::move(m_strText));
        m_strEol = m_bEndOfLine ? kCrLf : std::string();
    } else {
        m_strEol = ar.ReadString();
        if (m_strEol != "" && m_strEol != "\r\n" && m_strEol != "\n" && m_strEol != "\r")
            throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, "CTemplateChunk: bad line end");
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
