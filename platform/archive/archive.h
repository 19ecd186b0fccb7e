// An object archive: numbers, strings, counts and objects written with class tags
// (name and schema on first use, a back-reference afterwards), in the layout of
// the upgrade documents.
//
// Loading works on bytes already in memory and treats them as hostile: every length
// and count is checked against the bytes left before anything is allocated, an
// object can be owned by one place only, and a class the caller did not list or of
// the wrong type is refused. Every refusal is an ArchiveError; nothing crashes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kor::archive {

class ArchiveError : public std::runtime_error {
public:
    enum class Cause {
        BadSchema,   // a schema (or document version) the reader does not know
        BadClass,    // unknown class name, or an object of another class than expected
        EndOfFile,   // the data stops inside a value
        BadFormat,   // a tag, length or count that cannot be right
        Cancelled,   // the user ended the operation (progress step)
    };
    ArchiveError(Cause cause, const std::string& message) : std::runtime_error(message), m_cause(cause) {}
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

class Archive;
class Object;

// The CRC-32 of ISO-HDLC (the one of zip, PNG and Ethernet) of `bytes`: a file
// that carries it shows any damage to one byte, and most other damage.
uint32_t Crc32(std::string_view bytes);

// What the archive knows of a class: its stored name, the schema it writes and how
// to make an empty object of it when loading.
struct ClassInfo {
    std::string_view name;
    uint16_t schema;
    std::unique_ptr<Object> (*create)();
};

// Base of every object that can be written with a class tag.
class Object {
public:
    virtual ~Object() = default;
    virtual const ClassInfo& GetClassInfo() const = 0;
    virtual void Serialize(Archive& ar) = 0;
};

class Archive {
public:
    // A storing archive: everything written collects in Buffer().
    Archive();
    // A loading archive over `bytes` (which must outlive it); only the `classes`
    // listed can be created from it.
    Archive(std::string_view bytes, std::vector<const ClassInfo*> classes);
    // A temporary string would be gone before the first read.
    Archive(std::string&& bytes, std::vector<const ClassInfo*> classes) = delete;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    const std::string& Buffer() const { return m_out; }
    size_t Remaining() const { return m_in.size() - m_pos; }
    // The size of the whole input (loading): no offset into text the archive holds
    // can lie beyond it.
    size_t InputSize() const { return m_in.size(); }
    // Loading: the whole input. Storing: what was written so far.
    std::string_view Bytes() const { return m_storing ? std::string_view(m_out) : m_in; }

    // --- storing ---
    void WriteUInt8(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteBool(bool v) { WriteInt32(v ? 1 : 0); }  // a 32-bit 0 or 1
    // Length (1, 3 or 7 bytes) then the bytes.
    void WriteString(std::string_view s);
    // 16-bit, or 0xFFFF then 32-bit.
    void WriteCount(size_t n);
    // Class tag and data; nullptr writes the null tag; an object already written
    // writes its back-reference.
    void WriteObject(const Object* object);

    // --- loading (each throws ArchiveError) ---
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    bool ReadBool() { return ReadInt32() != 0; }
    std::string ReadString();
    // A count of elements each taking at least `minBytesEach` bytes: a count that
    // could not fit in the bytes left is refused.
    size_t ReadCount(size_t minBytesEach = 1);

    // An object this place owns: null, or a new object of class T (or derived).
    // A back-reference here is refused: the object already has an owner.
    template <class T>
    std::unique_ptr<T> ReadObject() {
        std::unique_ptr<Object> object = ReadOwned([](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; });
        return std::unique_ptr<T>(static_cast<T*>(object.release()));
    }
    // A reference to an object read earlier in this archive (owned elsewhere), or null.
    template <class T>
    T* ReadReference() {
        Object* object = ReadBackReference();
        if (object == nullptr)
            return nullptr;
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr)
            throw ArchiveError(ArchiveError::Cause::BadClass, "archive: reference to an object of another class");
        return typed;
    }
    // `object`, just read with ReadObject, is no longer held by the reader (its
    // contents went elsewhere and it is freed): a later reference to it is refused
    // instead of reaching freed memory.
    void Forget(const Object* object);
    // The schema of the object whose Serialize is running (loading).
    uint16_t GetObjectSchema() const { return m_schema; }

    // Called by objects after each item written or read; the callback may throw
    // ArchiveError(Cancelled) to end the operation.
    void SetProgress(std::function<void()> step) { m_progress = std::move(step); }
    void Progress() {
        if (m_progress)
            m_progress();
    }

private:
    struct LoadEntry {
        const ClassInfo* cls = nullptr;  // set for a class entry
        uint16_t schema = 0;
        Object* object = nullptr;        // set for an object entry
    };
    std::unique_ptr<Object> ReadOwned(const std::function<bool(const Object&)>& accepts);
    Object* ReadBackReference();
    void Need(size_t n) const;
    uint32_t ReadTag(bool& isNewClass);
    const LoadEntry& ClassEntry(uint32_t tag);
    void WriteIndexTag(uint32_t index, bool isClass);
    uint32_t NextIndex();

    bool m_storing;
    std::string m_out;
    std::unordered_map<const Object*, uint32_t> m_storedObjects;
    std::unordered_map<const ClassInfo*, uint32_t> m_storedClasses;
    uint32_t m_nextIndex = 1;

    std::string_view m_in;
    size_t m_pos = 0;
    std::vector<const ClassInfo*> m_known;
    std::vector<LoadEntry> m_loaded;  // index 0 is the null reference
    uint16_t m_schema = 0;
    int m_depth = 0;
    std::function<void()> m_progress;
};

}  // namespace kor::archive
