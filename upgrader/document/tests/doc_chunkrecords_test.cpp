// The compact form of chunk lists in the upgrade document: every stored field comes
// back, an unedited proposal costs nothing, and damaged records fail the load.
#include <gtest/gtest.h>

#include <functional>

#include "enginetestutil.h"
#include "upgrader/merge/chunkrecords.h"

namespace kor::upgrader {
namespace {

std::string Fields(const ChunkList& list) {
    std::string out;
    for (const auto& c : list)
        out += std::to_string(c->m_nKind) + "," + std::to_string(c->m_nLine) + "," +
               std::to_string(c->m_nStart) + "," + std::to_string(c->m_nEnd) + "," + std::to_string(c->m_nState) +
               "," + (c->m_bVisible ? "v" : "-") + "," + (c->m_bEndOfLine ? "e" : "-") + ",[" + c->m_strEol.str() +
               "] " + c->m_strText + "\n";
    return out;
}

// A file as loaded, then a merged list whose chunks came from elsewhere (offsets
// and lines that do not follow), with every kind of line break and an odd kind.
CTemplateFile SampleFile() {
    CTemplateFile f(kRoleUpgraded);
    CTemplateFile::TokenizeMarkup(f.m_chunks, "<p class=\"a\">Hi</p>\r\n<!-- two\nlines -->\rtext\n\n<b>end");
    CTemplateChunk* odd = CTemplateFile::AddChunk(f.m_chunks, "moved", 30, 36, 40, 7, "\n");
    odd->m_nState = kStateConflict;
    odd->m_bVisible = false;
    f.At(1)->m_nState = -3;
    f.m_strPath = "/site/page.html";
    f.m_nLines = 0;
    return f;
}

std::unique_ptr<CTemplateFile> RoundTrip(const CTemplateFile& f) {
    archive::Archive out;
    out.WriteObject(&f);
    archive::Archive in(out.Buffer(), {&CTemplateFile::kClass, &CTemplateChunk::kClass});
    return in.ReadObject<CTemplateFile>();
}

TEST(ChunkRecords, EveryStoredFieldComesBack) {
    struct Row {
        const char* name;
        bool proposed, edited;
    } rows[] = {{"no proposal", false, false}, {"proposal as merged", true, false}, {"edited merge", true, true}};
    for (const Row& r : rows) {
        CTemplateFile f = SampleFile();
        if (r.proposed)
            f.KeepProposed();
        if (r.edited)
            f.m_chunks[2]->m_strText = "Hello";
        std::unique_ptr<CTemplateFile> back = RoundTrip(f);
        ASSERT_TRUE(back) << r.name;
        EXPECT_EQ(Fields(back->m_chunks), Fields(f.m_chunks)) << r.name;
        EXPECT_EQ(Fields(back->m_proposed), Fields(f.m_proposed)) << r.name;
        EXPECT_EQ(back->m_strPath, f.m_strPath) << r.name;
        EXPECT_EQ(back->m_nRole, f.m_nRole) << r.name;
    }
}

TEST(ChunkRecords, EachTextIsStoredOnce) {
    CTemplateFile f(kRoleUpgraded);
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<tr id=\"r" + std::to_string(i) + "\">\r\n  <td>Cell</td>\r\n</tr>\r\n";
    CTemplateFile::TokenizeMarkup(f.m_chunks, page);
    f.KeepProposed();
    archive::Archive out;
    out.WriteObject(&f);
    // The text once, a few bytes per chunk, and nothing for the unedited proposal.
    EXPECT_LT(out.Buffer().size(), page.size() + 4 * f.m_chunks.size());
}

TEST(ChunkRecords, DamagedRecordsFailTheLoad) {
    CTemplateFile f = SampleFile();
    archive::Archive out;
    WriteChunkRecords(out, f.m_chunks);
    const std::string good = out.Buffer();
    struct Row {
        const char* name;
        std::function<std::string(std::string)> damage;
    } rows[] = {
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 2); }},
        {"more chunks than records", [](std::string b) { b[0] = '\x7f'; b[1] = '\x7f'; return b; }},
        {"a number that never ends", [](std::string b) { b[b.size() - 1] = '\x80'; return b; }},
    };
    for (const Row& r : rows) {
        const std::string bytes = r.damage(good);
        archive::Archive in(bytes, {});
        ChunkList list;
        EXPECT_THROW(ReadChunkRecords(in, list), archive::ArchiveError) << r.name;
    }
    archive::Archive in(good, {});
    ChunkList list;
    ReadChunkRecords(in, list);
    EXPECT_EQ(Fields(list), Fields(f.m_chunks));
}

// Offset differences so large that adding them would overflow are damage too (the
// sanitizer build checks that nothing overflows on the way).
TEST(ChunkRecords, OverflowingOffsetsFailTheLoad) {
    const char markup = 1 << 4;
    std::string records;
    records += "\x01" + std::string(1, markup) + '\x00';  // a first chunk at offset 0
    records += "\x01" + std::string(1, static_cast<char>(64 | markup)) + '\x00';  // positions stored
    records += "\xfe" + std::string(8, '\xff') + '\x01';  // start: 1 + the largest difference
    records += std::string(2, '\x00');                     // end, line
    archive::Archive out;
    out.WriteUInt32(2);
    out.WriteString("xy");
    out.WriteString(records);
    const std::string bytes = out.Buffer();
    archive::Archive in(bytes, {});
    ChunkList list;
    EXPECT_THROW(ReadChunkRecords(in, list), archive::ArchiveError);
}

}  // namespace
}  // namespace kor::upgrader
