// Splitting templates into chunks, assembling them back byte for byte, and the
// file's and chunk's archive form.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

#include "enginetestutil.h"
#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {
namespace {

// Describes one chunk the way the tests expect it: its bytes without any line end, its kind, and
// the line end it carries, or "" when it ends no line.
struct Expected {
    std::string text;
    int kind;
    std::string eol;
};

// Copies each chunk into an Expected row, reading LineEnd() only where m_bEndOfLine is set, so a
// chunk that ends no line compares as "".
std::vector<Expected> Chunks(const ChunkList& list) {
    std::vector<Expected> out;
    for (const auto& c : list)
        out.push_back({c->m_strText.str(), c->m_nKind, c->m_bEndOfLine ? c->LineEnd() : ""});
    return out;
}

// Renders each row as one line: kind, bracketed text with CR and LF spelled out, then CRLF, LF, CR
// or "-", so a failed EXPECT_EQ shows exactly which chunk differs; {"<b>", 1, "\r\n"} prints as "1
// [<b>] CRLF".
std::string Show(const std::vector<Expected>& v) {
    std::string s;
    for (const auto& e : v) {
        s += std::to_string(e.kind) + " [";
        for (char c : e.text)
            s += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        s += "] " + std::string(e.eol == "\r\n" ? "CRLF" : e.eol == "\n" ? "LF" : e.eol == "\r" ? "CR" : "-") + "\n";
    }
    return s;
}

// Each row gives an input and the exact chunk sequence TokenizeMarkup must produce, covering
// quoted and template-tag ">" inside tags, multi-line comments and script or style bodies split
// per line, unclosed constructs falling back to text, and all three line-end styles.
TEST(TokenizeMarkup, Cases) {
    struct Row {
        const char* name;
        std::string input;
        std::vector<Expected> chunks;
    } rows[] = {
        {"quoted > inside a tag", "<p title=\"a>b\">Hi</p>\r\n",
         {{"<p title=\"a>b\">", 1, ""}, {"Hi", 1, ""}, {"</p>", 1, "\r\n"}}},
        {"comment over three lines is split per line", "<!-- a\r\nb\r\nc -->\r\n",
         {{"<!-- a", 3, "\r\n"}, {"b", 3, "\r\n"}, {"c -->", 1, "\r\n"}}},
        {"a one-line comment is one chunk", "x<!-- <b> -->y", {{"x", 1, ""}, {"<!-- <b> -->", 1, ""}, {"y", 1, ""}}},
        {"a line of text between tags", "<b>\r\nHello\r\n</b>\r\n",
         {{"<b>", 1, "\r\n"}, {"Hello", 3, "\r\n"}, {"</b>", 1, "\r\n"}}},
        {"an empty line", "<b>\r\n\r\n</b>", {{"<b>", 1, "\r\n"}, {"", 3, "\r\n"}, {"</b>", 1, ""}}},
        {"stray > in text is text", "a > b <i>x</i>\r\nmore\r\n",
         {{"a > b ", 1, ""}, {"<i>", 1, ""}, {"x", 1, ""}, {"</i>", 1, "\r\n"}, {"more", 3, "\r\n"}}},
        {"escaped markup in text", "&lt;a> <b>x</b>\n",
         {{"&lt;a> ", 1, ""}, {"<b>", 1, ""}, {"x", 1, ""}, {"</b>", 1, "\n"}}},
        {"a double quote in text hides nothing", "17\" screen <b>x</b>\r\nnext\r\n",
         {{"17\" screen ", 1, ""}, {"<b>", 1, ""}, {"x", 1, ""}, {"</b>", 1, "\r\n"}, {"next", 3, "\r\n"}}},
        {"< before a blank is text", "if a < b <i>\n", {{"if a < b ", 1, ""}, {"<i>", 1, "\n"}}},
        {"< before a letter in text runs to the next >, no further", "<p>a<b then</p>\n<p>\n",
         {{"<p>", 1, ""}, {"a", 1, ""}, {"<b then</p>", 1, "\n"}, {"<p>", 1, "\n"}}},
        {"a tag that never closes is text", "x <a href y\nz\n", {{"x <a href y", 3, "\n"}, {"z", 3, "\n"}}},
        {"single-quoted > inside a tag", "<p title='a>b'>Hi</p>", {{"<p title='a>b'>", 1, ""}, {"Hi", 1, ""}, {"</p>", 1, ""}}},
        {"template tags with > are chunks of their own", "{% if a.size > 1 %}\n<b>{{ a > b }}</b>{% endif %}\n",
         {{"{% if a.size > 1 %}", 1, "\n"}, {"<b>", 1, ""}, {"{{ a > b }}", 1, ""}, {"</b>", 1, ""},
          {"{% endif %}", 1, "\n"}}},
        {"a template tag inside a tag hides its >", "<li {% if n > 1 %}class=\"x\"{% endif %}>a</li>\n",
         {{"<li {% if n > 1 %}class=\"x\"{% endif %}>", 1, ""}, {"a", 1, ""}, {"</li>", 1, "\n"}}},
        {"an unclosed template tag is text", "a {{ b\n<i>\n", {{"a {{ b", 3, "\n"}, {"<i>", 1, "\n"}}},
        {"server tag nested in a tag", "<a href=<%= u %>>x</a>", {{"<a href=<%= u %>>", 1, ""}, {"x", 1, ""}, {"</a>", 1, ""}}},
        {"script contents per line", "<script>\nvar d = $('<div />');\nif (a > b) {}</script>\n<p>\n",
         {{"<script>", 1, "\n"}, {"var d = $('<div />');", 3, "\n"}, {"if (a > b) {}", 1, ""}, {"</script>", 1, "\n"},
          {"<p>", 1, "\n"}}},
        {"style contents per line, end tag in any case", "<STYLE type=\"t\">a > b {}\r\n</Style>",
         {{"<STYLE type=\"t\">", 1, ""}, {"a > b {}", 3, "\r\n"}, {"</Style>", 1, ""}}},
        {"a script without its end tag runs per line to the end", "<script>\na<b\n",
         {{"<script>", 1, "\n"}, {"a<b", 3, "\n"}}},
        {"a self-closed script holds nothing", "<script src=\"x\"/><b>\n",
         {{"<script src=\"x\"/>", 1, ""}, {"<b>", 1, "\n"}}},
        {"LF line ends split the same way", "<b>\nHello\n</b>\n",
         {{"<b>", 1, "\n"}, {"Hello", 3, "\n"}, {"</b>", 1, "\n"}}},
        {"lone CR line ends split the same way", "<b>\rHello\r</b>\r",
         {{"<b>", 1, "\r"}, {"Hello", 3, "\r"}, {"</b>", 1, "\r"}}},
        {"CR before another byte after a tag is kept", "<b>\rx", {{"<b>", 1, "\r"}, {"x", 1, ""}}},
        {"last line without a line end", "<p>\r\nend", {{"<p>", 1, "\r\n"}, {"end", 1, ""}}},
        {"comment opener cut by the end of the file", "x <!-", {{"x <!-", 1, ""}}},
        {"comment without its end runs per line to the end", "<!-- a\nb", {{"<!-- a", 3, "\n"}, {"b", 1, ""}}},
        {"\"<!\" at the very end", "<!", {{"<!", 1, ""}}},
    };
    // Each row tokenizes into a fresh list, and the Show strings are compared rather than the
    // vectors, so a mismatch prints both whole sequences under the row's name.
    for (const Row& r : rows) {
        ChunkList list;
        CTemplateFile::TokenizeMarkup(list, r.input);
        EXPECT_EQ(Show(Chunks(list)), Show(r.chunks)) << r.name;
    }
}

// Whatever the bytes, a file assembled for the site is the file that was read.
TEST(TemplateFile, SiteTextIsTheFileByteForByte) {
    // The fixed inputs cover mixed line ends, an empty file, backslash sequences and embedded NUL
    // bytes, which is why the NUL input is built with an explicit length instead of from the
    // literal alone.
    std::vector<std::string> inputs = {
        "<p>\x9C\x9B caf\xE9 \xC4\x9B</p>\r\n<!-- x\x9C\r\ny -->\n",  // the old line-break marker bytes as text
        "<p>a</p>\n<p>b</p>\n",
        "<p>a</p>\r\n<p>b</p>\r\n",
        "mixed\r\nends\nhere\rlast",
        std::string("nul\0byte\r\n<b\0>", 15),
        "<a\r\nhref=\"x\"\r\n>link</a>\r\n\r\n\r\n",
        "\r\n\n\r",
        "",
        "\\ backslash \\n not a break\r\n",
    };
    // A fixed seed makes the random inputs the same on every run, so any failure reproduces.
    std::mt19937 rng(42);
    // Pieces mix tag, quote, comment, template and script or style delimiters with bare CR and LF,
    // so random strings hit unclosed constructs and split line ends.
    const char* pieces[] = {"<", ">", "!", "-", "\"", "'", "\r", "\n", " ", "\\", "a", "\x9C", "\x9B", "{", "}", "%",
                            "<script>", "</script>", "<style>", "</STYLE>", "<!--", "-->", "{{", "%}", "<%"};
    // Each random input has 0 to 59 pieces, since rng() % 60 is at most 59, and roughly one in
    // eight also gets a trailing NUL.
    for (int i = 0; i < 600; ++i) {
        std::string s;
        const size_t n = rng() % 60;
        for (size_t k = 0; k < n; ++k)
            s += pieces[rng() % std::size(pieces)];
        if (rng() % 8 == 0)
            s += std::string(1, '\0');
        inputs.push_back(s);
    }
    for (const std::string& in : inputs) {
        // Both splitters must pass the same round trip, so every input is checked as markup and as
        // plain text.
        for (int format : {kFormatMarkup, kFormatPlain}) {
            CTemplateFile f;
            if (format == kFormatMarkup)
                CTemplateFile::TokenizeMarkup(f.m_chunks, in);
            else
                CTemplateFile::SplitLines(f.m_chunks, in);
            std::string out;
            f.GetText(out, kTextForSite);
            EXPECT_EQ(out, in) << "format " << format << "\n" << test::Describe(f.m_chunks);
            // The comparison form has one line per chunk.
            f.GetText(out, kTextForDiff);
            // The comparison form ends every chunk with exactly one line break, so its LF count
            // must equal the chunk count whatever line ends the input had.
            EXPECT_EQ(static_cast<size_t>(std::count(out.begin(), out.end(), '\n')), f.m_chunks.size());
        }
    }
}

// The same text with CRLF, LF and lone CR line ends must give one comparison form, so a theme that
// only changes line ends shows no differences.
TEST(TemplateFile, ComparisonFormDoesNotSeeLineEnds) {
    const std::string crlf = "<a\r\nhref>x</a>\r\nline\r\n", lf = "<a\nhref>x</a>\nline\n", cr = "<a\rhref>x</a>\rline\r";
    std::string texts[3];
    int k = 0;
    for (const std::string* in : {&crlf, &lf, &cr}) {
        CTemplateFile f;
        CTemplateFile::TokenizeMarkup(f.m_chunks, *in);
        f.GetText(texts[k++], kTextForDiff);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    // In that form every chunk ends in "\r\n", and a line end inside a tag becomes the two
    // characters backslash and n, so "<a\r\nhref>" reads "<a\\nhref>".
    EXPECT_EQ(texts[0], "<a\\nhref>\r\nx\r\n</a>\r\nline\r\n");
}

// Site text removes a deleted chunk together with its line end, so "keep\ndrop\nkeep\n" with the
// middle chunk deleted gives "keep\nkeep\n".
TEST(TemplateFile, DeletedChunksTakeTheirLineBreakAlong) {
    CTemplateFile f;
    CTemplateFile::SplitLines(f.m_chunks, "keep\ndrop\nkeep\n");
    f.m_chunks[1]->m_nState = kStateDeleted;
    std::string out;
    f.GetText(out, kTextForSite);
    EXPECT_EQ(out, "keep\nkeep\n");
    f.GetText(out, kTextDropDeleted | kTextForDiff);  // one line per chunk, as the review window compares
    // With kTextDropDeleted the deleted chunk becomes an empty "\r\n" line instead of vanishing,
    // so line n of the output still matches chunk n.
    EXPECT_EQ(out, "keep\r\n\r\nkeep\r\n");
}

// Load chooses markup for .htm and .html in any letter case and plain text otherwise, including a
// name with no extension.
TEST(TemplateFile, LoadChoosesFormatAndTellsMissingFromUnreadable) {
    test::Scratch s;
    const struct {
        const char* name;
        int format;
    } rows[] = {{"a.HTM", kFormatMarkup}, {"b.html", kFormatMarkup}, {"c.txt", kFormatPlain}, {"noext", kFormatPlain}};
    for (const auto& r : rows) {
        CTemplateFile f(kRoleUser);
        // ASSERT stops this test at the first failed load, since the format and role checks depend
        // on it.
        ASSERT_TRUE(f.Load(s.Write(r.name, "<p>x</p>\n")));
        EXPECT_EQ(f.m_nFormat, r.format) << r.name;
        EXPECT_EQ(f.m_nRole, kRoleUser);
    }
    CTemplateFile missing(kRoleUser);
    // A missing file still loads successfully, but it leaves no chunks and its role is reset to 0.
    EXPECT_TRUE(missing.Load(s.Path("missing.txt")));
    EXPECT_EQ(missing.m_nRole, 0);
    EXPECT_TRUE(missing.m_chunks.empty());

    ASSERT_EQ(mkdir(s.Path("folder.html").c_str(), 0755), 0);  // exists, cannot be read as a file
    CTemplateFile unreadable(kRoleUser);
    // A path that exists but cannot be read as a file makes Load fail, unlike a missing one, and
    // the role is cleared here as well.
    EXPECT_FALSE(unreadable.Load(s.Path("folder.html")));
    EXPECT_EQ(unreadable.m_nRole, 0);
}

// The written file carries a path, a role, a line end inside a tag, a non-ASCII byte, a
// user-modified chunk and the result of KeepProposed, so the round trip covers each of these.
TEST(TemplateFile, ArchiveRoundTrip) {
    CTemplateFile f(kRoleUpgraded);
    f.m_strPath = "/site/a.html";
    CTemplateFile::TokenizeMarkup(f.m_chunks, "<p\r\nx>caf\xE9\x9C</p>\nend");
    f.m_chunks[1]->m_nState = kStateUserModified;
    f.KeepProposed();
    archive::Archive out;
    out.WriteObject(&f);
    // The reading archive is given both classes the stream contains, the file and its chunks.
    archive::Archive in(out.Buffer(), {&CTemplateFile::kClass, &CTemplateChunk::kClass});
    std::unique_ptr<CTemplateFile> back = in.ReadObject<CTemplateFile>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_strPath, f.m_strPath);
    EXPECT_EQ(back->m_nRole, kRoleUpgraded);
    // After reading, the proposed list must have one entry per chunk of the written file.
    EXPECT_EQ(back->m_proposed.size(), f.m_chunks.size());
    EXPECT_EQ(test::Describe(back->m_chunks), test::Describe(f.m_chunks));
    std::string a, b;
    f.GetText(a, kTextForSite);
    back->GetText(b, kTextForSite);
    EXPECT_EQ(a, b);
}

// A chunk's text holds any bytes, in the object up to 11 and on the heap beyond,
// through copies, moves and assigning a part of itself.
TEST(TemplateChunk, TextKeepsItsBytesAcrossTheInlineLimit) {
    // The sizes cover an empty text, an embedded NUL, exactly 11 bytes, 12 bytes and a large heap
    // text ending in CRLF.
    const std::string withNul("a\0b", 3);
    for (const std::string& bytes : {std::string(), withNul, std::string(11, 'x'), std::string(12, 'y'),
                                     std::string(70000, 'z') + "\r\n"}) {
        SCOPED_TRACE(bytes.size());
        ChunkText t(bytes);
        EXPECT_EQ(t, bytes);
        ChunkText copy = t;
        ChunkText moved = std::move(t);
        EXPECT_EQ(copy, bytes);
        EXPECT_EQ(moved, bytes);
        // The skip is 0 for the empty text because substr(1) on an empty string throws
        // out_of_range.
        const size_t skip = bytes.empty() ? 0 : 1;
        // The assigned view points into copy's own bytes, so the following check passes only if
        // those bytes are read before copy's storage is replaced.
        copy = std::string_view(copy).substr(skip);  // a part of itself
        EXPECT_EQ(copy, bytes.substr(skip));
        moved = copy;
        EXPECT_EQ(moved, copy);
    }
}

// Builds a first-schema chunk record by hand: the 0xFFFF tag, schema 1, the 14-byte class name,
// the text, five integers and two flags.
TEST(TemplateChunk, ReadsTheFirstSchemaWithItsLineBreakMarkers) {
    archive::Archive out;
    out.WriteUInt16(0xFFFF);
    out.WriteUInt16(1);
    out.WriteUInt16(14);
    for (char c : std::string("CTemplateChunk"))
        out.WriteUInt8(static_cast<uint8_t>(c));
    out.WriteString("<a\x9C\x9Bhref>");
    for (int v : {1, 0, 0, 0, 10})
        out.WriteInt32(v);
    out.WriteBool(true);
    out.WriteBool(true);
    archive::Archive in(out.Buffer(), {&CTemplateChunk::kClass});
    std::unique_ptr<CTemplateChunkObject> c = in.ReadObject<CTemplateChunkObject>();
    ASSERT_TRUE(c);
    // Reading replaces the marker pair in the stored text with "\r\n", and the chunk then reports
    // CRLF as its line end.
    EXPECT_EQ(c->chunk.m_strText, "<a\r\nhref>");
    EXPECT_EQ(c->chunk.LineEnd(), "\r\n");
    EXPECT_TRUE(c->chunk.m_bEndOfLine);

    // Offset 2 is the first byte of the schema field, after the two-byte tag, and overwriting it
    // yields the record the test calls schema 7.
    const std::string schema7 = std::string(out.Buffer()).replace(2, 1, "\x07");
    archive::Archive badSchema(schema7, {&CTemplateChunk::kClass});
    // The read must throw BadSchema; if it returns at all, ADD_FAILURE records that the unknown
    // schema was accepted.
    try {
        (void)badSchema.ReadObject<CTemplateChunkObject>();
        ADD_FAILURE() << "schema 7 accepted";
    } catch (const archive::ArchiveError& e) {
        EXPECT_EQ(e.cause(), archive::ArchiveError::Cause::BadSchema);
    }
}

}  // namespace
}  // namespace kor::upgrader
