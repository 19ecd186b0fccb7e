// Upgrade records against the real data source: status writes, the job's file
// rows as plain values, long paths, and the catalogue's view of those rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "upgrader/job/templatecatalogue.h"
#include "upgrader/job/upgradefilesset.h"
#include "upgrader/job/upgradejob.h"
#include "upgrade_test_home.h"

namespace kor::upgrader {
namespace {

using testing::UpgradeTestHome;

class RecordsTest : public ::testing::Test {
protected:
    // Each test starts from an emptied home, and TearDown closes the upgrader's database
    // afterwards.
    void SetUp() override { home().Reset(); }
    void TearDown() override { CloseUpgradeDatabase(); }
    static UpgradeTestHome& home() { return UpgradeTestHome::Get(); }

    int64_t AddTemplate(int64_t job, const std::string& name, int64_t options = 0) {
        // Builds four paths from one name under /old, /backup, /new and /site, with status -1. The
        // /backup path is the one read back as sUserFile.
        return home().AddFile(job, "/old/" + name, "/backup/" + name, "/new/" + name, "/site/" + name, -1, options);
    }
};

TEST_F(RecordsTest, FileStatusWrites) {
    const int64_t job = home().AddJob("Shop", "7.0.2", 1, "/doc/Shop.ksu");
    const int64_t a = AddTemplate(job, "Kor_Primary.html");
    const int64_t b = AddTemplate(job, "Kor_Footer.html");
    const int64_t gone = AddTemplate(job, "Kor_Header.html");
    // The row is deleted directly, so a later status write for its id must report that nothing was
    // written.
    home().Open()->Execute("DELETE FROM [UpgradeFiles] WHERE [nID] = ?", {gone});

    struct Case {
        const char* name;
        int64_t id;
        long status;
        bool written;
    } const cases[] = {
        {"awaiting approval", a, 0, true},
        {"merge accepted", a, 2, true},
        {"other row", b, 3, true},
        {"row deleted by the host", gone, 2, false},
        {"no such row", 9999, 1, false},
    };
    // Cases run in order against the same rows, so a's status goes from 0 to 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The return value reports whether a row was written. 9999 belongs to no row, and gone was
        // removed.
        EXPECT_EQ(UpdateUpgradeFileStatus(static_cast<long>(c.id), c.status), c.written);
        // The stored status is checked only where a write was expected.
        if (c.written) {
            EXPECT_EQ(odbc::FieldInt(home().Column("UpgradeFiles", "nStatus", "nID", c.id)), c.status);
        }
    }
    // Only the status changed; the other row kept its own.
    EXPECT_EQ(odbc::FieldInt(home().Column("UpgradeFiles", "nStatus", "nID", a)), 2);
    // The write touched only nStatus; the path columns keep what AddFile stored.
    EXPECT_EQ(odbc::FieldText(home().Column("UpgradeFiles", "sUserFile", "nID", a)), "/backup/Kor_Primary.html");
    // Failed writes must leave the UI log empty.
    EXPECT_EQ(home().UiLog(), "") << "failed writes show nothing";
}

TEST_F(RecordsTest, JobStatusWrites) {
    const int64_t id = home().AddJob("Shop", "7.0.2", 1, "/doc/Shop.ksu");
    const int64_t other = home().AddJob("Books", "7.0.2", 1, "/doc/Books.ksu");
    CUpgradeJob job;
    ASSERT_TRUE(job.FindJob("Shop"));
    // Only the found job's row is updated, so Books keeps its status of 1.
    EXPECT_TRUE(job.SetJobStatus(kJobStatusDone));
    EXPECT_EQ(odbc::FieldInt(home().Column("UpgradeJobs", "nStatus", "nUpgradeID", id)), 3);
    EXPECT_EQ(odbc::FieldInt(home().Column("UpgradeJobs", "nStatus", "nUpgradeID", other)), 1);
    EXPECT_EQ(odbc::FieldText(home().Column("UpgradeJobs", "sJobFileName", "nUpgradeID", id)), "/doc/Shop.ksu");

    home().Open()->Execute("DELETE FROM [UpgradeJobs] WHERE [nUpgradeID] = ?", {id});
    // With its row deleted, the job's write fails, and so does one from a job that was never
    // found.
    EXPECT_FALSE(job.SetJobStatus(kJobStatusDone));
    CUpgradeJob notFound;
    EXPECT_FALSE(notFound.SetJobStatus(kJobStatusDone));
    EXPECT_EQ(home().UiLog(), "");
}

// Options 1 and 3 mark scripts, while 0 and 2 mark templates, so only the lowest bit decides.
TEST_F(RecordsTest, JobRowsAsPlainValues) {
    const int64_t job = home().AddJob("Shop", "7.0.2", 1, "/doc/Shop.ksu");
    const int64_t otherJob = home().AddJob("Books", "7.0.2", 1, "/doc/Books.ksu");
    struct Case {
        const char* name;
        std::string file;
        int64_t options;
        bool script;
    } const cases[] = {
        {"template", "Kor_Primary.html", 0, false},
        {"script", "order.pl", 1, true},
        {"odd options: script", "cart.pl", 3, true},
        {"even options: template", "Kor_Footer.html", 2, false},
    };
    std::vector<int64_t> ids;
    // Ids are kept in insertion order, which is the order the rows are expected back in; the other
    // job's row must not appear.
    for (const auto& c : cases) ids.push_back(AddTemplate(job, c.file, c.options));
    AddTemplate(otherJob, "Kor_Header.html");

    auto rows = ReadUpgradeFiles(static_cast<long>(job));
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->size(), std::size(cases));
    for (size_t i = 0; i < rows->size(); ++i) {
        const auto& c = cases[i];
        const auto& row = (*rows)[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.nID, ids[i]);
        EXPECT_EQ(row.nUpgradeID, job);
        EXPECT_EQ(row.sOldVersionFile, "/old/" + c.file);
        EXPECT_EQ(row.sUserFile, "/backup/" + c.file);
        EXPECT_EQ(row.sNewVersionFile, "/new/" + c.file);
        EXPECT_EQ(row.sUpgradeFile, "/site/" + c.file);
        // -1 is the status every row was added with.
        EXPECT_EQ(row.nStatus, -1);
        EXPECT_EQ(row.nUpgradeOptions, c.options);
        EXPECT_EQ(row.IsScript(), c.script);
        EXPECT_TRUE(row.IsUsable()) << row.strError;
    }
    // An unknown job reads as success with an empty list, not as a failure.
    auto none = ReadUpgradeFiles(12345);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST_F(RecordsTest, UnreadableTableIsAFailureWithTheReason) {
    // With the table gone, the read fails and must carry a non-empty message.
    home().Open()->Execute("DROP TABLE [UpgradeFiles]");
    auto rows = ReadUpgradeFiles(1);
    ASSERT_FALSE(rows.ok());
    EXPECT_FALSE(rows.error().message.empty());
}

// The columns are declared 255 wide, but a path is never shortened to fit.
TEST_F(RecordsTest, PathsLongerThanTheColumnWidthAreReadWhole) {
    // Starts at 5 characters and adds 26 per pass, stopping after 23 passes at 603 characters.
    std::string deep = "/site";
    while (deep.size() < 600) deep += "/a-rather-long-folder-name";
    const std::string document = deep + "/Shop.ksu";
    const int64_t job = home().AddJob("Shop", "7.0.2", 1, document);
    const std::string name = "Kor_Primary.html";
    home().AddFile(job, deep + "/old/" + name, deep + "/user/" + name, deep + "/new/" + name, deep + "/" + name, -1, 0);

    CUpgradeJob found;
    ASSERT_TRUE(found.FindJob("Shop"));
    EXPECT_EQ(found.GetJobFileName(), document);
    auto rows = ReadUpgradeFiles(found.m_nUpgradeID);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->size(), 1u);
    const auto& row = rows->front();
    EXPECT_TRUE(row.IsUsable()) << row.strError;
    EXPECT_EQ(row.sOldVersionFile, deep + "/old/" + name);
    EXPECT_EQ(row.sUserFile, deep + "/user/" + name);
    EXPECT_EQ(row.sNewVersionFile, deep + "/new/" + name);
    EXPECT_EQ(row.sUpgradeFile, deep + "/" + name);
}

// The driver gives a text back only up to a NUL byte; such a path must fail its
// row rather than name a shorter, different file.
TEST_F(RecordsTest, PathThatCannotBeReadWholeFailsItsRow) {
    // Holds a NUL right after "/doc/Shop.ksu", so the driver would return only those 13 bytes.
    const std::string cutDocument("/doc/Shop.ksu\0.old", 19);
    const int64_t job = home().AddJob("Shop", "7.0.2", 1, cutDocument);
    const int64_t good = AddTemplate(job, "Kor_Primary.html");
    // The 23 bytes of "/backup/Kor_Footer.html" come before the NUL, out of 27 stored, which
    // matches the expected message.
    const std::string cutUser("/backup/Kor_Footer.html\0/x", 27);
    const int64_t bad = home().AddFile(job, "/old/Kor_Footer.html", cutUser, "/new/Kor_Footer.html",
                                       "/site/Kor_Footer.html", -1, 0);

    auto rows = ReadUpgradeFiles(static_cast<long>(job));
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].nID, good);
    // Only the row with the cut path fails; the good row beside it stays usable.
    EXPECT_TRUE((*rows)[0].IsUsable()) << (*rows)[0].strError;
    EXPECT_EQ((*rows)[1].nID, bad);
    EXPECT_FALSE((*rows)[1].IsUsable());
    EXPECT_EQ((*rows)[1].strError,
              "The upgrade file " + std::to_string(bad) +
                  " cannot be used: its sUserFile is 27 bytes long in the database, but only 23 bytes of it "
                  "could be read (\"/backup/Kor_Footer.html\").");

    CUpgradeJob found;
    ASSERT_TRUE(found.FindJob("Shop"));
    // The document path reads back as "" rather than as the shortened "/doc/Shop.ksu".
    EXPECT_EQ(found.GetJobFileName(), "") << "never a shortened document path";
}

// What the site list shows beside each file: the description of its bare name.
TEST_F(RecordsTest, CatalogueDescribesTheJobsFiles) {
    const int64_t job = home().AddJob("Shop", "7.0.2", 1, "/doc/Shop.ksu");
    AddTemplate(job, "Kor_Primary.html");
    // The catalogue's key carries "ShipControl\\", so this file's bare name is no key. Lower-case
    // kor_footer.html below is no key either.
    AddTemplate(job, "ShipControl/Kor_SimpleShippingTemplate.html");
    AddTemplate(job, "kor_footer.html");
    auto rows = ReadUpgradeFiles(static_cast<long>(job));
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->size(), 3u);
    std::vector<std::string> descriptions;
    // Each description is looked up by the bare file name of the row's site path.
    for (const auto& row : *rows) descriptions.push_back(GetTemplateDescription(path::FileName(row.sUpgradeFile)));
    EXPECT_EQ(descriptions, (std::vector<std::string>{"The primary template page name", "", ""}));
}

}  // namespace
}  // namespace kor::upgrader
