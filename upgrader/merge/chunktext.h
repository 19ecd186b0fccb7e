// The bytes of one chunk. Chunks are made by the million and most hold a few
// bytes (a tag, a run of blanks, a word): up to 11 bytes live in the object itself
// and longer texts on the heap behind their length, in 12 bytes where a std::string
// takes 32.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kor::upgrader {

class ChunkText {
public:
    ChunkText() noexcept { m_bytes[kTag] = 0; }
    ChunkText(std::string_view s) { Init(s); }  // NOLINT: reads as the bytes it holds
    ChunkText(const std::string& s) { Init(s); }  // NOLINT
    ChunkText(const char* s) { Init(s); }         // NOLINT
    ChunkText(const ChunkText& o) { Init(o.view()); }
    ChunkText(ChunkText&& o) noexcept {
        std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
        o.m_bytes[kTag] = 0;
    }
    ~ChunkText() { Free(); }

    ChunkText& operator=(const ChunkText& o) { return *this = o.view(); }
    ChunkText& operator=(ChunkText&& o) noexcept {
        if (this != &o) {
            Free();
            std::memcpy(m_bytes, o.m_bytes, sizeof m_bytes);
            o.m_bytes[kTag] = 0;
        }
        return *this;
    }
    ChunkText& operator=(std::string_view s) {
        ChunkText fresh(s);  // s may lie in this text
        return *this = std::move(fresh);
    }
    ChunkText& operator=(const std::string& s) { return *this = std::string_view(s); }
    ChunkText& operator=(const char* s) { return *this = std::string_view(s); }

    size_t size() const noexcept {
        if (!OnHeap())
            return m_bytes[kTag];
        uint32_t n;
        std::memcpy(&n, Block(), sizeof n);
        return n;
    }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept {
        if (!OnHeap())
            return reinterpret_cast<const char*>(m_bytes);
        return Block() + sizeof(uint32_t);
    }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char front() const { return *data(); }
    char back() const { return data()[size() - 1]; }
    char operator[](size_t i) const { return data()[i]; }
    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    size_t find_first_of(const char* chars, size_t pos = 0) const { return view().find_first_of(chars, pos); }

    friend bool operator==(const ChunkText& a, const ChunkText& b) { return a.view() == b.view(); }
    friend bool operator==(const ChunkText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ChunkText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const ChunkText& a, const char* b) { return a.view() == b; }
    friend std::string operator+(std::string a, const ChunkText& b) { return a.append(b.view()); }
    friend std::ostream& operator<<(std::ostream& os, const ChunkText& t) { return os << t.view(); }

private:
    static constexpr size_t kTag = 11;             // inline length, or kOnHeap
    static constexpr unsigned char kOnHeap = 0x80;  // heap: a pointer to the 32-bit length and the bytes

    bool OnHeap() const noexcept { return m_bytes[kTag] == kOnHeap; }
    char* Block() const noexcept {
        char* p;
        std::memcpy(&p, m_bytes, sizeof p);
        return p;
    }
    void Init(std::string_view s) {
        if (s.size() <= kTag) {
            std::memcpy(m_bytes, s.data(), s.size());
            m_bytes[kTag] = static_cast<unsigned char>(s.size());
            return;
        }
        // The length is kept in 32 bits: a longer text would come back cut short.
        if (s.size() > UINT32_MAX)
            throw std::length_error("chunk text over 4 GiB");
        const auto n = static_cast<uint32_t>(s.size());
        char* p = new char[sizeof n + s.size()];
        std::memcpy(p, &n, sizeof n);
        std::memcpy(p + sizeof n, s.data(), s.size());
        std::memcpy(m_bytes, &p, sizeof p);
        m_bytes[kTag] = kOnHeap;
    }
    void Free() noexcept {
        if (OnHeap())
            delete[] Block();
        m_bytes[kTag] = 0;
    }

    // Four-byte aligned, so that a chunk packs it with its 32-bit fields; the
    // pointer is only ever copied in and out.
    alignas(4) unsigned char m_bytes[12];
};

}  // namespace kor::upgrader
