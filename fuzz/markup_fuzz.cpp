// The markup tokenizer and the plain-text line splitter on any bytes. Every byte
// lands in exactly one chunk, in order, so the file's own text comes back whole;
// and the comparison form holds exactly one line per chunk, which is what the
// comparison tool's line numbers are read against.
#include <string>
#include <string_view>

#include "fuzz/fuzzutil.h"
#include "upgrader/merge/templatefile.h"

using namespace kor::upgrader;

namespace {

void CheckChunks(const ChunkList& chunks, std::string_view text) {
    size_t next = 0;
    for (const auto& c : chunks) {
        KOR_FUZZ_CHECK(c->m_nStart >= 0 && static_cast<size_t>(c->m_nStart) == next, "chunks are contiguous");
        KOR_FUZZ_CHECK(text.substr(next, c->m_strText.size()) == c->m_strText, "a chunk holds its bytes");
        next += c->m_strText.size() + (c->m_bEndOfLine ? c->m_strEol.size() : 0);
        KOR_FUZZ_CHECK(c->m_nEnd + 1 == static_cast<int>(next), "a chunk ends where the next begins");
    }
    KOR_FUZZ_CHECK(next == text.size(), "the chunks cover the whole file");
}

void Check(bool markup, std::string_view text) {
    CTemplateFile file;
    if (markup)
        CTemplateFile::TokenizeMarkup(file.m_chunks, text);
    else
        CTemplateFile::SplitLines(file.m_chunks, text);
    CheckChunks(file.m_chunks, text);

    std::string back;
    file.GetText(back, kTextFileBytes | kTextHidden);
    KOR_FUZZ_CHECK(back == text, "the file's own bytes come back");

    std::string forDiff;
    file.GetText(forDiff, kTextForDiff);
    size_t lines = 0;
    for (char c : forDiff) lines += c == '\n';
    KOR_FUZZ_CHECK(lines == file.m_chunks.size(), "one comparison line per chunk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(true, text);
    Check(false, text);
    return 0;
}
