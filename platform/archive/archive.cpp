// The object archive's byte layout: little-endian numbers, length-prefixed strings,
// and one index sequence shared by classes and objects (1 upwards, 0 = null).
#include "platform/archive/archive.h"

#include <algorithm>
#include <array>

namespace kor::archive {

// Each input byte is folded in with one table lookup and a shift, so the cost per byte does not
// depend on the input length.
uint32_t Crc32(std::string_view bytes) {
    // The 256-entry table is built once, on the first call; a function-local static is initialized
    // exactly once even when several threads make that first call together.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with every bit set and is inverted on return, so an empty input yields
    // 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}


namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
// The high bit of a 16-bit tag marks a class index; 0x7FFF is kept back as the escape to a 32-bit
// tag, and 0xFFFF announces a new class.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Caps the indices in both directions so they stay well clear of bit 31, which a 32-bit tag uses
// as its class mark.
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassName = 64;
// The depth limit keeps a file of endlessly nested objects from exhausting the stack through
// recursive Serialize calls.
constexpr int kMaxDepth = 64;  // our objects nest three deep; deeper is a hostile file

[[noreturn]] void Fail(ArchiveError::Cause cause, const std::string& what) {
    throw ArchiveError(cause, "archive: " + what);
}

}  // namespace

Archive::Archive() : m_storing(true) {}

Archive::Archive(std::string_view bytes, std::vector<const ClassInfo*> classes)
    : m_storing(false), m_in(bytes), m_known(std::move(classes)) {
    // Loading keeps one entry per index, so entry i answers tag i directly; the empty entry at 0
    // makes tag 0 mean null.
    m_loaded.emplace_back();  // index 0: the null reference
}

// ---------------------------------------------------------------- storing

void Archive::WriteUInt8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }

// Little-endian: the low byte goes out first, so 0x1234 is stored as 34 12.
void Archive::WriteUInt16(uint16_t v) {
    WriteUInt8(static_cast<uint8_t>(v));
    WriteUInt8(static_cast<uint8_t>(v >> 8));
}

void Archive::WriteUInt32(uint32_t v) {
    WriteUInt16(static_cast<uint16_t>(v));
    WriteUInt16(static_cast<uint16_t>(v >> 16));
}

void Archive::WriteString(std::string_view s) {
    // Example: length 254 is one byte fe; 255 becomes ff then 16-bit ff 00; 65534 becomes ff, then
    // ffff, then a 32-bit length. The escape values themselves never appear as lengths.
    if (s.size() < 0xFF) {
        WriteUInt8(static_cast<uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
        WriteUInt8(0xFF);
        WriteUInt16(static_cast<uint16_t>(s.size()));
    } else {
        if (s.size() >= 0xFFFFFFFFu)
            Fail(ArchiveError::Cause::BadFormat, "string too long to store");
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(s.size()));
    }
    m_out.append(s);
}

void Archive::WriteCount(size_t n) {
    // Below 0xFFFF a count takes two bytes, so 65534 is fe ff while 65535 needs the ffff escape
    // and four more bytes.
    if (n < 0xFFFF) {
        WriteUInt16(static_cast<uint16_t>(n));
        return;
    }
    if (n > 0xFFFFFFFFu)
        Fail(ArchiveError::Cause::BadFormat, "count too large to store");
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<uint32_t>(n));
}

// Classes and objects draw from this one counter, so the loader must create its entries in the
// same order as the writer.
uint32_t Archive::NextIndex() {
    if (m_nextIndex > kMaxMapCount)
        Fail(ArchiveError::Cause::BadFormat, "too many objects");
    return m_nextIndex++;
}

void Archive::WriteIndexTag(uint32_t index, bool isClass) {
    // Example: class index 3 is written as 0x8003 (bytes 03 80); index 40000 is written as 7fff
    // followed by a 32-bit value.
    if (index < kBigObjectTag) {
        WriteUInt16(static_cast<uint16_t>(isClass ? (kClassTag | index) : index));
    } else {
        WriteUInt16(kBigObjectTag);
        WriteUInt32(isClass ? (kBigClassTag | index) : index);
    }
}

void Archive::WriteObject(const Object* object) {
    if (object == nullptr) {
        WriteUInt16(kNullTag);
        return;
    }
    // An object already written gets only its index, which keeps shared references pointing at the
    // one copy.
    if (auto it = m_storedObjects.find(object); it != m_storedObjects.end()) {
        WriteIndexTag(it->second, false);
        return;
    }
    const ClassInfo& cls = object->GetClassInfo();
    if (auto it = m_storedClasses.find(&cls); it != m_storedClasses.end()) {
        WriteIndexTag(it->second, true);
    } else {
        // First use of a class: tag, schema, 16-bit name length and name; the class takes its
        // index before the object does, matching the loader's order.
        WriteUInt16(kNewClassTag);
        WriteUInt16(cls.schema);
        WriteUInt16(static_cast<uint16_t>(cls.name.size()));
        m_out.append(cls.name);
        m_storedClasses[&cls] = NextIndex();
    }
    // The index is recorded before Serialize, so anything that refers back to this object from
    // inside its own data becomes a back-reference.
    m_storedObjects[object] = NextIndex();
    // Storing does not change the object; Serialize is one function for both ways.
    const_cast<Object*>(object)->Serialize(*this);
}

// ---------------------------------------------------------------- loading

void Archive::Need(size_t n) const {
    if (n > Remaining())
        Fail(ArchiveError::Cause::EndOfFile, "unexpected end of data");
}

uint8_t Archive::ReadUInt8() {
    Need(1);
    // Need runs before every byte, so a truncated input stops with EndOfFile rather than reading
    // past the end.
    return static_cast<uint8_t>(m_in[m_pos++]);
}

uint16_t Archive::ReadUInt16() {
    const uint16_t lo = ReadUInt8();
    // The low byte is read first; the two ReadUInt8 calls sit in separate statements so their
    // order is fixed.
    return static_cast<uint16_t>(lo | (ReadUInt8() << 8));
}

uint32_t Archive::ReadUInt32() {
    const uint32_t lo = ReadUInt16();
    return lo | (static_cast<uint32_t>(ReadUInt16()) << 16);
}

std::string Archive::ReadString() {
    size_t length = ReadUInt8();
    if (length == 0xFF) {
        const uint16_t word = ReadUInt16();
        // The marker 0xFFFE after the ff escape announces wide characters, which this reader
        // refuses instead of taking it as a length.
        if (word == 0xFFFE)
            Fail(ArchiveError::Cause::BadFormat, "wide-character strings are not supported");
        length = word;
        if (word == 0xFFFF) {
            const uint32_t dword = ReadUInt32();
            if (dword == 0xFFFFFFFFu)
                Fail(ArchiveError::Cause::BadFormat, "string length too large");
            length = dword;
        }
    }
    Need(length);  // before allocating: the length is outside input
    std::string s(m_in.substr(m_pos, length));
    m_pos += length;
    return s;
}

// Example: 100 bytes left and at least 2 bytes per element allow a count of 50 at most, so a
// caller never reserves room for more elements than the data could hold.
size_t Archive::ReadCount(size_t minBytesEach) {
    size_t n = ReadUInt16();
    if (n == 0xFFFF)
        n = ReadUInt32();
    if (minBytesEach == 0)
        minBytesEach = 1;
    if (n > Remaining() / minBytesEach)
        Fail(ArchiveError::Cause::BadFormat, "count larger than the data");
    return n;
}

uint32_t Archive::ReadTag(bool& isNewClass) {
    const uint16_t tag = ReadUInt16();
    isNewClass = tag == kNewClassTag;
    if (tag == kBigObjectTag)
        return ReadUInt32();
    // Folds a 16-bit class mark into bit 31, so 0x8003 becomes 0x80000003 and plain 5 stays 5; the
    // caller checks isNewClass before it looks at the value.
    return (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & kBigObjectTag);
}

const Archive::LoadEntry& Archive::ClassEntry(uint32_t tag) {
    // Clears the class mark to get the index; an index that is an object entry or past the end is
    // refused.
    const uint32_t index = tag & ~kBigClassTag;
    if (index == 0 || index >= m_loaded.size() || m_loaded[index].cls == nullptr)
        Fail(ArchiveError::Cause::BadFormat, "class tag names no class");
    return m_loaded[index];
}

std::unique_ptr<Object> Archive::ReadOwned(const std::function<bool(const Object&)>& accepts) {
    bool isNewClass = false;
    const uint32_t tag = ReadTag(isNewClass);
    LoadEntry cls;
    // A new class consumes one index by pushing a class entry, so later tags line up with the
    // writer's NextIndex order.
    if (isNewClass) {
        cls.schema = ReadUInt16();
        const uint16_t length = ReadUInt16();
        // The length is bounded before Need, so even a short name cannot be longer than 64 bytes.
        if (length > kMaxClassName)
            Fail(ArchiveError::Cause::BadFormat, "class name too long");
        Need(length);
        const std::string_view name = m_in.substr(m_pos, length);
        m_pos += length;
        auto known = std::find_if(m_known.begin(), m_known.end(),
                                  [&](const ClassInfo* c) { return c->name == name; });
        if (known == m_known.end())
            Fail(ArchiveError::Cause::BadClass, "unknown class '" + std::string(name) + "'");
        cls.cls = *known;
        if (m_loaded.size() > kMaxMapCount)
            Fail(ArchiveError::Cause::BadFormat, "too many objects");
        m_loaded.push_back(cls);
    } else if (tag & kBigClassTag) {
        cls = ClassEntry(tag);
    } else if (tag == 0) {
        return nullptr;
    } else if (tag < m_loaded.size() && m_loaded[tag].object != nullptr) {
        Fail(ArchiveError::Cause::BadFormat, "object owned by two places");
    } else {
        Fail(ArchiveError::Cause::BadFormat, "reference to an object not read");
    }

    std::unique_ptr<Object> object = cls.cls->create();
    // The object is created from the listed class and must pass the caller's type test before any
    // of its data is read.
    if (!object || !accepts(*object))
        Fail(ArchiveError::Cause::BadClass, "object of class '" + std::string(cls.cls->name) + "' not expected here");
    // The object entry is pushed before Serialize, so its index precedes the indices of the
    // objects nested inside it, just as in WriteObject.
    if (m_loaded.size() > kMaxMapCount)
        Fail(ArchiveError::Cause::BadFormat, "too many objects");
    LoadEntry entry;
    entry.object = object.get();
    m_loaded.push_back(entry);

    if (++m_depth > kMaxDepth)
        Fail(ArchiveError::Cause::BadFormat, "objects nested too deep");
    // Nested objects see their own schema while their data is read; the outer schema is restored
    // afterwards.
    const uint16_t outerSchema = m_schema;
    m_schema = cls.schema;
    object->Serialize(*this);
    m_schema = outerSchema;
    --m_depth;
    return object;
}

// Walking from the end finds a just-read object in one step.
void Archive::Forget(const Object* object) {
    if (object == nullptr)
        return;
    // The object read last is at the end (nothing nests in what is given up).
    for (auto it = m_loaded.rbegin(); it != m_loaded.rend(); ++it)
        if (it->object == object) {
            // The entry stays and only its pointer is cleared: the later indices keep their
            // positions and a back-reference to it fails as not read.
            it->object = nullptr;
            return;
        }
}

Object* Archive::ReadBackReference() {
    bool isNewClass = false;
    const uint32_t tag = ReadTag(isNewClass);
    // A reference may only name an object entry; a new-class tag or a class index is refused.
    if (isNewClass || (tag & kBigClassTag))
        Fail(ArchiveError::Cause::BadFormat, "a reference must name an object read before");
    if (tag == 0)
        return nullptr;
    if (tag >= m_loaded.size() || m_loaded[tag].object == nullptr)
        Fail(ArchiveError::Cause::BadFormat, "reference to an object not read");
    return m_loaded[tag].object;
}

}  // namespace kor::archive
