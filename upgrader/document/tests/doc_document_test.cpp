// The upgrade document file: round trip, damaged and hostile documents, saving
// through a temporary file, renaming aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <dirent.h>

#include "enginetestutil.h"
#include "platform/archive/archive.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrade_test_home.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/document/reviewcounts.h"
#include "upgrader/document/scriptupgrade.h"

namespace kor::upgrader {
namespace {

using testing::UpgradeTestHome;

class DocTest : public ::testing::Test {
protected:
    // Each test starts from a reset home at host version 7.0.2 with no user choice,
    // KOR_UPGRADER_MIN_STAGE_SECONDS at 0, no progress cancel and an empty answer script, so
    // settings left by an earlier test do not leak into the next.
    void SetUp() override {
        home.Reset("7.0.2");
        // g_nUserChoice is a global that opening a document sets (the round trip expects
        // kChoiceReview afterwards), so it is cleared here rather than carried over from another
        // test.
        g_nUserChoice = kChoiceNotAsked;
        setenv("KOR_UPGRADER_MIN_STAGE_SECONDS", "0", 1);
        // The cancelled-save test sets this variable; if that test stops early, removing it here
        // keeps every later save from being cancelled.
        unsetenv("KOR_UI_PROGRESS_CANCEL");
        Answers("");
    }
    // Answers are consumed in turn from a comma-separated list (for example "yes,no"), and the
    // messages shown are recorded in ui.log, which UiLog reads back.
    void Answers(const std::string& answers) { test::ScriptAnswers(answers, dir.Path("ui.log")); }
    std::string UiLog() const { return dir.Read("ui.log"); }

    // A job "Shop" whose document is <dir>/shop.ksu, with a merged template, a
    // copied template and a script the user changed.
    void MakeJob() {
        // The job's document lives in the scratch folder, so every test that saves or damages it
        // works on its own copy.
        docPath = dir.Path("shop.ksu");
        const int64_t id = home.AddJob("Shop", "7.0.2", 1, docPath);
        AddRow(id, "m.html", "<p>a</p>\n<p>b</p>\n", "<p>mine</p>\n<p>b</p>\n", "<p>a</p>\n<p>theirs</p>\n", 0);
        AddRow(id, "c.html", "<p>x</p>\n", "<p>x</p>\n", "<p>y</p>\n", 0);
        // Options 1 on this row is what makes the third item a CScriptUpgrade; the round trip
        // checks that class after reopening.
        AddRow(id, "s.pl", "print 1;\n", "print 1;\nprint 2;\n", "print 3;\n", 1);
        ASSERT_TRUE(job.FindJob("Shop"));
    }
    void AddRow(int64_t id, const std::string& name, const std::string& o, const std::string& u, const std::string& n,
                int64_t options) {
        // Four files per row: original, user, new, and a site copy that starts as the user's
        // version. The site copy is the one an upgrade writes. The -1 is the row status that a
        // failed row keeps.
        home.AddFile(id, dir.Write("old_" + name, o), dir.Write("user_" + name, u), dir.Write("new_" + name, n),
                     dir.Write("site_" + name, u), -1, options);
    }

    // The home is shared by all tests and reset in SetUp; the scratch folder and the job belong to
    // this test alone.
    UpgradeTestHome& home = UpgradeTestHome::Get();
    test::Scratch dir;
    CUpgradeJob job;
    std::string docPath;
};

std::string Describe(const CTemplateFile* f) {
    if (f == nullptr) return "<none>";
    std::string out = f->m_strPath + " role " + std::to_string(f->m_nRole) + " format " + std::to_string(f->m_nFormat) +
                      " lines " + std::to_string(f->m_nLines) + "\n";
    return out + test::Describe(f->m_chunks) + "proposed:\n" + test::Describe(f->m_proposed);
}

std::string Describe(const CTemplateUpgrade& item) {
    // The class name is part of the text, so the comparison also proves that each item reads back
    // as the same class it was written as.
    std::string out = std::string(item.GetClassInfo().name) + " " + item.m_strName + " id " + std::to_string(item.m_nID) +
                      " status " + std::to_string(item.m_nStatus) + " nomerge " + std::to_string(item.m_bNoMerge) +
                      " options " + std::to_string(item.m_nDiffOptions) + " [" + item.m_strDescription + "]\n";
    for (const std::string& line : item.m_log) out += "log: " + line + "\n";
    for (const CTemplateFile* f : {item.m_pOldFile.get(), item.m_pUserFile.get(), item.m_pNewFile.get(),
                                   item.m_pUpgradedFile.get()})
        out += Describe(f);
    return out;
}

// The position of the pointer in the document's own list, or -1 when the list does not own it.
// This shows the current item is restored as a pointer into the list and not as a separate object.
int IndexOf(const CKorSiteUpgraderDoc& doc, const CTemplateUpgrade* item) {
    for (size_t i = 0; i < doc.m_items.size(); ++i)
        if (doc.m_items[i].get() == item) return static_cast<int>(i);
    return -1;
}

TEST_F(DocTest, DocumentWrittenByTheProgramReadsBackTheSame) {
    MakeJob();
    Answers("yes");
    CKorSiteUpgraderDoc doc(&job);
    ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
    ASSERT_EQ(doc.m_items.size(), 3u);
    EXPECT_EQ(doc.m_items[0]->m_nStatus, kStatusAwaitingApproval);
    // The current item and two colours are changed from their defaults, so the comparison fails if
    // the save leaves any of them out.
    doc.SetCurrentItem(doc.m_items[2].get());
    doc.SetChunkColor(5, Rgb{1, 2, 3});
    doc.SetChunkColor(0, Rgb{255, 254, 253});
    ASSERT_TRUE(doc.OnSaveDocument(docPath));

    // Cleared so that the check below proves the open set the choice, not OnNewDocument earlier.
    g_nUserChoice = kChoiceNotAsked;
    CKorSiteUpgraderDoc again(&job);
    ASSERT_TRUE(again.OnOpenDocument(docPath)) << UiLog();
    EXPECT_EQ(g_nUserChoice, kChoiceReview);
    EXPECT_EQ(again.m_strSiteName, "Shop");
    EXPECT_EQ(again.m_strHostVersion, "7.0.2");
    EXPECT_EQ(again.m_bAllDone, doc.m_bAllDone);
    EXPECT_EQ(again.m_nItemCount, 3);
    EXPECT_EQ(again.m_colors, doc.m_colors);
    ASSERT_EQ(again.m_items.size(), doc.m_items.size());
    for (size_t i = 0; i < doc.m_items.size(); ++i)
        EXPECT_EQ(Describe(*again.m_items[i]), Describe(*doc.m_items[i])) << "item " << i;
    // Index 2 is the item set current before saving.
    EXPECT_EQ(IndexOf(again, again.m_pCurrent), 2);
    EXPECT_EQ(dynamic_cast<CScriptUpgrade*>(again.m_pCurrent) != nullptr, true);
}

// Header of a document (version 4 unless given) for host 7.0.2 and site Shop.
void WriteHeader(archive::Archive& ar, int32_t itemCount, const std::string& version = "7.0.2",
                 int32_t docVersion = 4) {
    // The field order a document header must have: document version, user choice, host version,
    // item count, site name, then four strings. The tests below rely on this order to place
    // damaged values.
    ar.WriteInt32(docVersion);
    ar.WriteInt32(kChoiceReview);
    ar.WriteString(version);
    ar.WriteInt32(itemCount);
    ar.WriteString("Shop");
    for (int i = 0; i < 4; ++i) ar.WriteString("");
}

struct HostileCase {
    const char* name;
    std::function<void(archive::Archive&)> write;
};

TEST_F(DocTest, HostileDocumentsGiveTheLoadFailureAndChangeNothing) {
    MakeJob();
    // a owns an old file, so one case can name an object that exists in the archive but is a file
    // and not an item.
    CTemplateUpgrade a, b;
    a.m_pOldFile = std::make_unique<CTemplateFile>(kRoleOld);
    CTemplateFile file;
    // Items whose upgraded file holds one chunk with the given offsets.
    const auto withChunk = [](int start, int end) {
        auto item = std::make_unique<CTemplateUpgrade>();
        item->m_pUpgradedFile = std::make_unique<CTemplateFile>(kRoleUpgraded);
        // The text is three bytes long; the offsets are overwritten afterwards so that they
        // contradict it.
        CTemplateChunk* c = CTemplateFile::AddChunk(item->m_pUpgradedFile->m_chunks, "<p>", 0, 3, 0, kKindMarkup);
        c->m_nStart = start;
        c->m_nEnd = end;
        return item;
    };
    // A well-formed one-item document with no current item and all-done false, so the chunk
    // offsets are the only thing wrong with it.
    const auto writeItem = [](archive::Archive& ar, const CTemplateUpgrade& item) {
        WriteHeader(ar, 1);
        ar.WriteCount(1);
        ar.WriteObject(&item);
        ar.WriteObject(nullptr);
        ar.WriteBool(false);
    };
    // An end of 0x7fffffff and a start of -7, both for a three-byte text.
    const auto hugeEnd = withChunk(0, 0x7fffffff), negativeStart = withChunk(-7, 2);
    const HostileCase cases[] = {
        {"unknown version", [](archive::Archive& ar) { ar.WriteInt32(kDocumentVersion + 1); }},
        {"chunk colour out of range",
         [](archive::Archive& ar) {
             // Version 5 reads colours after the all-done flag. The sixth value, 0x1000000, is one
             // past the largest 24-bit value 0xffffff.
             WriteHeader(ar, 0, "7.0.2", 5);
             ar.WriteCount(0);
             ar.WriteObject(nullptr);
             ar.WriteBool(false);
             for (uint32_t c : {0u, 0u, 0u, 0u, 0u, 0x1000000u}) ar.WriteUInt32(c);
         }},
        {"negative item count", [](archive::Archive& ar) { WriteHeader(ar, -1); }},
        {"item owned twice",
         [&](archive::Archive& ar) {
             // The same object is written twice, so two list entries would own one item.
             WriteHeader(ar, 2);
             ar.WriteCount(2);
             ar.WriteObject(&a);
             ar.WriteObject(&a);
             ar.WriteObject(nullptr);
             ar.WriteBool(false);
         }},
        {"file in the item list",
         [&](archive::Archive& ar) {
             WriteHeader(ar, 1);
             ar.WriteCount(1);
             ar.WriteObject(&file);
             ar.WriteObject(nullptr);
             ar.WriteBool(false);
         }},
        {"empty item in the list",
         [&](archive::Archive& ar) {
             // The null written first takes the item's place; the second null is the current item.
             WriteHeader(ar, 1);
             ar.WriteCount(1);
             ar.WriteObject(nullptr);
             ar.WriteObject(nullptr);
             ar.WriteBool(false);
         }},
        {"current item not in the list",
         [&](archive::Archive& ar) {
             // b is written only as the current item, so it points outside the list.
             WriteHeader(ar, 1);
             ar.WriteCount(1);
             ar.WriteObject(&a);
             ar.WriteObject(&b);
             ar.WriteBool(false);
         }},
        {"current item is a file",
         [&](archive::Archive& ar) {
             WriteHeader(ar, 1);
             ar.WriteCount(1);
             ar.WriteObject(&a);
             ar.WriteObject(a.m_pOldFile.get());
             ar.WriteBool(false);
         }},
        {"item count 0 with items",
         [&](archive::Archive& ar) {
             // The header says zero items but the list holds one; the two counts must agree.
             WriteHeader(ar, 0);
             ar.WriteCount(1);
             ar.WriteObject(&a);
             ar.WriteObject(nullptr);
             ar.WriteBool(false);
         }},
        {"chunk end offset 0x7fffffff", [&](archive::Archive& ar) { writeItem(ar, *hugeEnd); }},
        {"negative chunk start offset", [&](archive::Archive& ar) { writeItem(ar, *negativeStart); }},
        {"list count beyond the file",
         [&](archive::Archive& ar) {
             // A list count far beyond the bytes that follow; the load must fail on the count
             // itself.
             WriteHeader(ar, 3);
             ar.WriteCount(0x7fffffff);
         }},
        {"site name beyond the file",
         [&](archive::Archive& ar) {
             // A header written by hand so that the site name's field can be replaced by raw bytes
             // whose stated length runs past the end of the file.
             ar.WriteInt32(4);
             ar.WriteInt32(6);
             ar.WriteString("7.0.2");
             ar.WriteInt32(1);
             ar.WriteUInt8(0xff);
             ar.WriteUInt16(0xffff);
             ar.WriteUInt32(0x7ffffff0);
         }},
        {"document of another site",
         [&](archive::Archive& ar) {
             // Well formed, with no items and all-done set, but it names OtherShop while the job
             // is Shop, so opening must refuse it.
             ar.WriteInt32(4);
             ar.WriteInt32(6);
             ar.WriteString("7.0.2");
             ar.WriteInt32(0);
             ar.WriteString("OtherShop");
             for (int i = 0; i < 4; ++i) ar.WriteString("");
             ar.WriteCount(0);
             ar.WriteObject(nullptr);
             ar.WriteBool(true);
         }},
    };
    int n = 0;
    for (const HostileCase& c : cases) {
        const std::string log = "ui" + std::to_string(++n) + ".log";  // a fresh answer sequence per case
        test::ScriptAnswers("", dir.Path(log));
        archive::Archive ar;
        c.write(ar);
        const std::string bytes = ar.Buffer();
        // The same document path is overwritten for each case. The checks after the open show it
        // keeps exactly these bytes and is never renamed to shop_1.ksu, because no answer comes to
        // set it aside.
        dir.Write("shop.ksu", bytes);
        CKorSiteUpgraderDoc doc(&job);
        EXPECT_FALSE(doc.OnOpenDocument(docPath)) << c.name;
        EXPECT_TRUE(doc.m_items.empty()) << c.name;
        EXPECT_EQ(doc.m_pCurrent, nullptr) << c.name;
        EXPECT_NE(dir.Read(log).find(kMsgLoadFailure), std::string::npos) << c.name;
        EXPECT_EQ(dir.Read("shop.ksu"), bytes) << c.name;
        EXPECT_FALSE(dir.Exists("shop_1.ksu")) << c.name;
    }
}

TEST_F(DocTest, VersionFourDocumentsLoadWithTheDefaultColours) {
    MakeJob();
    archive::Archive ar;
    // Version 4 by default, with an empty list, no current item and all-done true, and nothing
    // after that.
    WriteHeader(ar, 0);
    ar.WriteCount(0);
    ar.WriteObject(nullptr);
    ar.WriteBool(true);
    dir.Write("shop.ksu", ar.Buffer());
    CKorSiteUpgraderDoc fresh(&job);
    // A document never opened holds the default colours; they are the reference for the loaded
    // one.
    const auto defaults = fresh.m_colors;
    EXPECT_EQ(defaults[5], (Rgb{128, 0, 128}));  // Conflict
    CKorSiteUpgraderDoc doc(&job);
    // A version 4 document ends after its all-done flag: reading colours there would fail the load.
    // (Its rows are not in the document, so opening prepares them again.)
    ASSERT_TRUE(doc.OnOpenDocument(docPath)) << UiLog();
    EXPECT_EQ(doc.m_colors, defaults);
}

TEST_F(DocTest, TruncatedDocumentsNeverLoad) {
    MakeJob();
    // Answering no lets OnNewDocument save the document and finish without the user; that saved
    // file is the one cut short below.
    Answers("no");
    {
        CKorSiteUpgraderDoc doc(&job);
        EXPECT_FALSE(doc.OnNewDocument());
        ASSERT_TRUE(doc.FinishedWithoutUser()) << UiLog();
    }
    const std::string whole = dir.Read("shop.ksu");
    ASSERT_GT(whole.size(), 100u);
    // Every prefix up to 300 bytes, the empty file included, then every 13th length. The whole
    // file opens at the end, which shows the failures come from the cuts alone.
    for (size_t n = 0; n < whole.size(); n += (n < 300 ? 1 : 13)) {
        dir.Write("shop.ksu", whole.substr(0, n));
        CKorSiteUpgraderDoc doc(&job);
        EXPECT_FALSE(doc.OnOpenDocument(docPath)) << "prefix " << n;
        EXPECT_TRUE(doc.m_items.empty()) << "prefix " << n;
    }
    dir.Write("shop.ksu", whole);
    CKorSiteUpgraderDoc doc(&job);
    EXPECT_TRUE(doc.OnOpenDocument(docPath));
}

// Every byte of a saved document matters: changed in any way, the document does not
// load, and the message names the file and the cause. Nobody there to answer means
// the file stays as it is.
TEST_F(DocTest, AnyDamagedByteIsNoticedNamedAndLeftAlone) {
    MakeJob();
    Answers("yes");
    {
        CKorSiteUpgraderDoc doc(&job);
        ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
        ASSERT_TRUE(doc.OnSaveDocument(docPath));
    }
    const std::string whole = dir.Read("shop.ksu");
    ASSERT_GT(whole.size(), 100u);
    // The UI log records line breaks as a backslash and an n, so the expected message is written
    // that way.
    const std::string named = "Failed to open document.\\n\\nThe upgrade document '" + docPath + "' is damaged: ";
    bool sawChecksum = false;
    // Every byte of the header and the start of the first item, then every 29th; one bit
    // flipped, or the whole byte.
    for (size_t at = 0; at < whole.size(); at += (at < 300 ? 1 : 29)) {
        // Two kinds of damage per position: one bit, chosen by the position modulo 8, or every bit
        // of the byte.
        for (const unsigned char flip : {static_cast<unsigned char>(1u << (at % 8)), static_cast<unsigned char>(0xFF)}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ flip);
            // A plain write: the scratch folder's atomic one syncs the disk, hundreds of times here.
            std::ofstream(docPath, std::ios::binary | std::ios::trunc) << damaged;
            test::ScriptAnswers("", dir.Path("damaged.log"));
            CKorSiteUpgraderDoc doc(&job);
            ASSERT_FALSE(doc.OnOpenDocument(docPath)) << "byte " << at << " ^ " << int(flip);
            EXPECT_TRUE(doc.m_items.empty());
            const std::string log = dir.Read("damaged.log");
            ASSERT_NE(log.find(named), std::string::npos) << "byte " << at << " ^ " << int(flip) << "\n" << log;
            EXPECT_EQ(dir.Read("shop.ksu"), damaged);
            EXPECT_FALSE(dir.Exists("shop_1.ksu"));
            // At least one kind of damage must be caught only by the checksum; the final
            // expectation checks this.
            sawChecksum = sawChecksum || log.find("its checksum does not match") != std::string::npos;
            ::unlink(dir.Path("damaged.log").c_str());
        }
    }
    EXPECT_TRUE(sawChecksum) << "damage the layout does not show is named by the checksum";
}

// Yes sets the damaged document aside, unchanged, and prepares the job again from its
// rows (the question about merges comes again); the copy set aside stays.
TEST_F(DocTest, DamagedDocumentSetAsideAndTheJobPreparedAgain) {
    MakeJob();
    Answers("yes");
    {
        CKorSiteUpgraderDoc doc(&job);
        ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
        ASSERT_TRUE(doc.OnSaveDocument(docPath));
    }
    std::string damaged = dir.Read("shop.ksu");
    const size_t at = damaged.find("mine");
    ASSERT_NE(at, std::string::npos);
    damaged[at] = 'M';  // an edit inside a text: the layout still reads
    dir.Write("shop.ksu", damaged);
    // shop_1.ksu is already taken, so setting the damaged document aside must choose shop_2.ksu
    // and not replace the older copy.
    dir.Write("shop_1.ksu", "an older document set aside before");

    Answers("yes,no");  // set it aside; then: no review, every merge is settled
    g_nUserChoice = kChoiceNotAsked;
    CKorSiteUpgraderDoc doc(&job);
    // The open itself fails; preparing the job again from its rows happens inside it, and the
    // preparation finishes without the user.
    EXPECT_FALSE(doc.OnOpenDocument(docPath));
    EXPECT_TRUE(doc.FinishedWithoutUser()) << UiLog();
    const std::string log = UiLog();
    EXPECT_NE(log.find("The upgrade document '" + docPath + "' is damaged: its checksum does not match"),
              std::string::npos) << log;
    EXPECT_NE(log.find("renamed to '" + dir.Path("shop_2.ksu") + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("have been manually amended"), std::string::npos) << "the job is prepared again\n" << log;
    EXPECT_EQ(dir.Read("shop_2.ksu"), damaged);
    EXPECT_EQ(dir.Read("shop_1.ksu"), "an older document set aside before");
    CKorSiteUpgraderDoc fresh(&job);
    // The document written by that preparation sits at the original path, loads without error, and
    // holds all three items.
    EXPECT_TRUE(fresh.LoadDocument(docPath)) << fresh.LoadFailureCause();
    EXPECT_EQ(fresh.m_items.size(), 3u);
}

TEST_F(DocTest, CancelledSaveLeavesTheOldDocumentAndNoTemporaryFile) {
    MakeJob();
    Answers("yes");
    CKorSiteUpgraderDoc doc(&job);
    ASSERT_TRUE(doc.OnNewDocument());
    // The old document is replaced by a marker text with mode 0640, to show that a cancelled save
    // keeps both the content and the mode.
    dir.Write("shop.ksu", "OLD");
    ASSERT_EQ(::chmod(docPath.c_str(), 0640), 0);
    // The folder's entries in sorted order; the same list before and after a save shows that no
    // temporary file remains.
    const auto files = [&] {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path::Parent(docPath).c_str())) {
            while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = files();

    setenv("KOR_UI_PROGRESS_CANCEL", "2", 1);  // the saving window reports Cancel at its second poll
    Answers("yes");                             // "Are you sure you wish to cancel? ..."
    // The cancel is confirmed, so the save returns false, and both the cancel question and the
    // save failure are shown.
    EXPECT_FALSE(doc.OnSaveDocument(docPath));
    EXPECT_EQ(dir.Read("shop.ksu"), "OLD");
    EXPECT_EQ(files(), before);
    EXPECT_NE(UiLog().find(kMsgAskCancelSaveLoad), std::string::npos);
    EXPECT_NE(UiLog().find(kMsgSaveFailure), std::string::npos);

    unsetenv("KOR_UI_PROGRESS_CANCEL");
    Answers("");
    // With the cancel variable gone and no answers scripted, the same save succeeds, keeps mode
    // 0640, and leaves only the files there were before.
    EXPECT_TRUE(doc.OnSaveDocument(docPath));
    struct stat st {};
    ASSERT_EQ(::stat(docPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(files(), before);
}

// Message boxes as the document shows them (text, buttons, icon), answered in turn.
class RecordingPort : public ui::Port {
public:
    struct Box {
        std::string text;
        ui::Buttons buttons;
        ui::Icon icon;
        int defaultButton = 0;
    };
    RecordingPort(std::vector<ui::Answer> answers, std::vector<Box>& boxes)
        : m_answers(std::move(answers)), m_boxes(boxes) {}
    // Every box is recorded. Answers come from the list in order, and once the list is used up
    // each box gets the default answer for its buttons and default button.
    ui::Answer MessageBox(std::string_view text, std::string_view, ui::Buttons buttons, ui::Icon icon,
                          int defaultButton) override {
        m_boxes.push_back({std::string(text), buttons, icon, defaultButton});
        if (m_next < m_answers.size()) return m_answers[m_next++];
        return ui::DefaultAnswer(buttons, defaultButton);
    }
    void SetWaitCursor(bool) override {}
    // A progress window that never reports Cancel, so recorded runs are never cut short.
    std::unique_ptr<ui::ProgressWindow> OpenProgress(std::string_view, bool) override {
        struct Quiet : ui::ProgressWindow {
            void SetText(std::string_view) override {}
            void SetPercent(int) override {}
            bool IsCancelled() override { return false; }
        };
        return std::make_unique<Quiet>();
    }
    bool AskLogin(std::string_view, std::string_view, std::string&, std::string&) override { return false; }

private:
    std::vector<ui::Answer> m_answers;
    size_t m_next = 0;
    std::vector<Box>& m_boxes;
};

// Installs a recording port for one scope (the scripted port would otherwise win).
struct RecordedBoxes {
    explicit RecordedBoxes(std::vector<ui::Answer> answers) {
        unsetenv("KOR_UI_ANSWERS");
        ui::Install(std::make_unique<RecordingPort>(std::move(answers), boxes));
    }
    // The port holds a reference to boxes. Installing nullptr in the destructor body removes the
    // port before the member it refers to is destroyed.
    ~RecordedBoxes() { ui::Install(nullptr); }
    std::vector<RecordingPort::Box> boxes;
};

TEST_F(DocTest, UpgradeSiteWithOneUnwritableFileAcceptsTheOtherAndLeavesTheJob) {
    docPath = dir.Path("shop.ksu");
    const int64_t id = home.AddJob("Shop", "7.0.2", 1, docPath);
    for (const char* name : {"a.html", "b.html"})
        AddRow(id, name, "<p>a</p>\n<p>b</p>\n", "<p>mine</p>\n<p>b</p>\n", "<p>a</p>\n<p>theirs</p>\n", 0);
    ASSERT_TRUE(job.FindJob("Shop"));
    Answers("yes");
    CKorSiteUpgraderDoc doc(&job);
    ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
    ASSERT_EQ(doc.m_items.size(), 2u);
    // The folder does not exist, so writing the first item's upgraded file must fail while the
    // second item still goes through.
    const std::string unwritable = dir.Path("no-such-folder/site_a.html");
    doc.m_items[0]->m_pUpgradedFile->m_strPath = unwritable;

    RecordedBoxes shown({ui::Answer::Yes});
    doc.OnUpgradeSite();
    // Two boxes: the site question answered Yes, then the write error for the one file.
    ASSERT_EQ(shown.boxes.size(), 2u);
    // A plain question: the only box of the document with a question icon is the one on closing.
    EXPECT_EQ(shown.boxes[0].text, kMsgAskUpgradeSite);
    EXPECT_EQ(shown.boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(shown.boxes[0].icon, ui::Icon::None);
    EXPECT_EQ(shown.boxes[1].text, str::Format(kMsgUpgradeError, unwritable.c_str()));
    EXPECT_EQ(shown.boxes[1].buttons, ui::Buttons::Ok);
    // The failed item stays awaiting approval and the other is accepted. The document is not all
    // done, and the job row's status stays at 1.
    EXPECT_EQ(doc.m_items[0]->m_nStatus, kStatusAwaitingApproval);
    EXPECT_EQ(doc.m_items[1]->m_nStatus, kStatusSameOrAccepted);
    EXPECT_FALSE(doc.m_bAllDone);
    EXPECT_EQ(odbc::FieldInt(home.Column("UpgradeJobs", "nStatus", "nUpgradeID", id)), 1);
}

// A review run in which one file failed: the document the user saves does not
// hide that row. Opened again once the fault is gone, the row is prepared and
// added; the job is marked done only when a document saying so is on disk.
TEST_F(DocTest, RowsThatFailedArePreparedWhenTheDocumentOpensAgain) {
    docPath = dir.Path("shop.ksu");
    const int64_t id = home.AddJob("Shop", "7.0.2", 1, docPath);
    AddRow(id, "m.html", "<p>a</p>\n<p>b</p>\n", "<p>mine</p>\n<p>b</p>\n", "<p>a</p>\n<p>theirs</p>\n", 0);
    AddRow(id, "x.html", "<p>x</p>\n", "<p>x mine</p>\n", "<p>x new</p>\n", 0);
    const std::string missingTheme = dir.Path("new_x.html");
    const std::string theme = dir.Read("new_x.html");
    // Without its new file the x.html row cannot be prepared; the file is restored before the
    // document is opened again.
    ASSERT_TRUE(fs::RemoveFile(missingTheme));
    ASSERT_TRUE(job.FindJob("Shop"));
    const auto jobStatus = [&] { return odbc::FieldInt(home.Column("UpgradeJobs", "nStatus", "nUpgradeID", id)); };
    const auto fileStatus = [&](int64_t row) {
        return odbc::FieldInt(home.Column("UpgradeFiles", "nStatus", "nID", row));
    };

    Answers("yes");
    {
        CKorSiteUpgraderDoc doc(&job);
        ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
        EXPECT_EQ(doc.FailedItemCount(), 1);
        EXPECT_NE(UiLog().find(str::Format(kMsgFileError, missingTheme.c_str())), std::string::npos) << UiLog();
        ASSERT_EQ(doc.m_items.size(), 1u);
        EXPECT_EQ(fileStatus(2), -1) << "a failed row keeps the host's status";
        // The only item in the list is accepted, so m_bAllDone becomes true even though a row
        // failed. The job status shows it is still not done.
        ASSERT_TRUE(doc.m_items[0]->Upgrade());  // the user accepts the merge
        EXPECT_TRUE(doc.m_bAllDone);
        ASSERT_TRUE(doc.OnSaveDocument(docPath));
        EXPECT_EQ(jobStatus(), 1) << "never done while a row failed";
    }

    dir.Write("new_x.html", theme);
    g_nUserChoice = kChoiceNotAsked;
    Answers("yes");
    CKorSiteUpgraderDoc again(&job);
    ASSERT_TRUE(again.OnOpenDocument(docPath)) << UiLog();
    EXPECT_EQ(again.FailedItemCount(), 0);
    ASSERT_EQ(again.m_items.size(), 2u);
    // The row that failed is prepared and added after the loaded items, with row id 2. This
    // changes the document, so it reports itself modified.
    EXPECT_EQ(again.m_items[1]->m_nID, 2);
    EXPECT_EQ(again.m_items[1]->m_nStatus, kStatusAwaitingApproval);
    EXPECT_EQ(fileStatus(2), 0);
    EXPECT_TRUE(again.IsModified());
    ASSERT_TRUE(again.m_items[1]->Upgrade());
    EXPECT_TRUE(again.m_bAllDone);
    EXPECT_EQ(jobStatus(), 1) << "not before the document is saved";
    ASSERT_TRUE(again.OnSaveDocument(docPath));
    // Status 3 appears only once a document that says all done has been saved.
    EXPECT_EQ(jobStatus(), 3);
}

TEST_F(DocTest, NewOptionsOnAnEditedFileAskWithAPlainQuestion) {
    MakeJob();
    Answers("yes");
    CKorSiteUpgraderDoc doc(&job);
    ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
    doc.SetCurrentItem(doc.m_items[0].get());
    doc.m_items[0]->SetModified(true);
    RecordedBoxes shown({ui::Answer::No});
    // The item has edits, so new diff options ask before discarding them. Answering No makes the
    // call return false and keeps the default options.
    EXPECT_FALSE(doc.ChangeDiffOptions(11));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, kMsgAskLoseEdits);
    EXPECT_EQ(shown.boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(shown.boxes[0].icon, ui::Icon::None);
    EXPECT_EQ(doc.m_items[0]->m_nDiffOptions, kDefaultDiffOptions);
}

// "a.html" merges cleanly; in "b.html" the user and the theme changed the same line.
class ConflictDocTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        docPath = dir.Path("shop.ksu");
        const int64_t id = home.AddJob("Shop", "7.0.2", 1, docPath);
        AddRow(id, "a.html", "<p>a</p>\n<p>b</p>\n", "<p>mine</p>\n<p>b</p>\n", "<p>a</p>\n<p>theirs</p>\n", 0);
        AddRow(id, "b.html", "<p>a</p>\n", "<p>mine</p>\n", "<p>theirs</p>\n", 0);
        ASSERT_TRUE(job.FindJob("Shop"));
        Answers("yes");
        ASSERT_TRUE(doc.OnNewDocument()) << UiLog();
        ASSERT_EQ(doc.m_items.size(), 2u);
        // The setup checks that b.html holds conflicts and a.html holds none, since the tests
        // below depend on exactly that.
        ASSERT_TRUE(HasConflicts(*doc.m_items[1]));
        ASSERT_FALSE(HasConflicts(*doc.m_items[0]));
    }
    CKorSiteUpgraderDoc doc{&job};
};

TEST_F(ConflictDocTest, UpgradeOnAFileWithConflictsAsksAndNoIsTheDefault) {
    CTemplateUpgrade* b = doc.m_items[1].get();
    doc.SetCurrentItem(b);
    {
        // No answers are given, so the box's default button decides. That default is index 1, the
        // No answer, so the file stays as it is.
        RecordedBoxes shown({});  // nobody answers: the default
        doc.OnUpgradeTemplate();
        ASSERT_EQ(shown.boxes.size(), 1u);
        EXPECT_EQ(shown.boxes[0].text, str::Format(kMsgAskUpgradeConflict, "site_b.html"));
        EXPECT_EQ(shown.boxes[0].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(shown.boxes[0].defaultButton, 1);
    }
    EXPECT_EQ(b->m_nStatus, kStatusAwaitingApproval);
    // The site file still holds the user's version, so a refused upgrade writes nothing.
    EXPECT_EQ(dir.Read("site_b.html"), "<p>mine</p>\n");
    {
        RecordedBoxes shown({ui::Answer::Yes});
        doc.OnUpgradeTemplate();
    }
    EXPECT_EQ(b->m_nStatus, kStatusSameOrAccepted);
    // A file without conflicts is upgraded without the question.
    doc.SetCurrentItem(doc.m_items[0].get());
    RecordedBoxes shown({});
    doc.OnUpgradeTemplate();
    EXPECT_TRUE(shown.boxes.empty());
    EXPECT_EQ(doc.m_items[0]->m_nStatus, kStatusSameOrAccepted);
}

TEST_F(ConflictDocTest, UpgradeSiteNamesTheFilesWithConflictsAndByDefaultLeavesThem) {
    // Only the first box is answered; the conflict list gets its default No.
    RecordedBoxes shown({ui::Answer::Yes});  // the whole site: yes; the conflicts: the default
    doc.OnUpgradeSite();
    ASSERT_EQ(shown.boxes.size(), 2u);
    EXPECT_EQ(shown.boxes[0].text, kMsgAskUpgradeSite);
    // Each file with conflicts is listed as four spaces, its site file name and a line break.
    EXPECT_EQ(shown.boxes[1].text, str::Format(kMsgAskUpgradeSiteConflicts, "    site_b.html\n"));
    EXPECT_EQ(shown.boxes[1].defaultButton, 1);
    EXPECT_EQ(doc.m_items[0]->m_nStatus, kStatusSameOrAccepted);
    EXPECT_EQ(doc.m_items[1]->m_nStatus, kStatusAwaitingApproval);
    EXPECT_FALSE(doc.m_bAllDone);
}

TEST(DocRename, AsideNamesAndRenamesNeverReplace) {
    // The number goes before the last extension of the file name only, so a dot in a folder name,
    // as in b.d, is not treated as an extension.
    EXPECT_EQ(AsideName("/a/b/shop.ksu", 1), "/a/b/shop_1.ksu");
    EXPECT_EQ(AsideName("/a/b/shop.x.ksu", 12), "/a/b/shop.x_12.ksu");
    EXPECT_EQ(AsideName("/a/b.d/shop", 2), "/a/b.d/shop_2");
    test::Scratch dir;
    const std::string from = dir.Write("doc.ksu", "doc"), to = dir.Write("doc_1.ksu", "other");
    errno = 0;
    // The target exists, so the rename fails with EEXIST and leaves both files unchanged; a free
    // name then succeeds and moves the file.
    EXPECT_FALSE(RenameNoReplace(from, to));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.Read("doc.ksu"), "doc");
    EXPECT_EQ(dir.Read("doc_1.ksu"), "other");
    EXPECT_TRUE(RenameNoReplace(from, dir.Path("doc_2.ksu")));
    EXPECT_FALSE(dir.Exists("doc.ksu"));
    EXPECT_EQ(dir.Read("doc_2.ksu"), "doc");
}

}  // namespace
}  // namespace kor::upgrader
