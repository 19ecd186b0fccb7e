// The template catalogue: descriptions and numbers by file name, names by number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "upgrader/job/templatecatalogue.h"
#include "upgrader/job/upgradejob.h"

namespace kor::upgrader {
namespace {

// One table case: the trace label, the file name to look up, and the description and number
// expected for it ("" and -1 when the name is no key).
struct DescriptionCase {
    const char* name;
    std::string fileName;
    std::string description;
    int number;
};

// Each name is checked through the singleton, the free shorthand and a fresh CUpgradeJob, so all
// three must agree on every case.
TEST(CatalogueLookup, DescriptionAndNumberByFileName) {
    const DescriptionCase cases[] = {
        {"primary template", "Kor_Primary.html", "The primary template page name", 1},
        {"trailing blank kept", "Kor_SectionHeadImage.html", "The section header image template ", 5},
        {"quotes inside the text", "Kor_ParentSectionsThis.html", "\"This section\" in parent section links", 24},
        {"repeated key: the later row wins", "Kor_InfoLine.html", "", 36},
        {"shared description (1)", "Kor_NavigationImage.html", "The section navigation image template", 7},
        {"shared description (2)", "Kor_SectionNavImage.html", "The section navigation image template", 14},
        {"id without text", "Kor_BrochureFrameLoad.html", "", 2011},
        {"small id of the newer rows", "Kor_VariantComponentName.html",
         "This template will insert the name of the component into the HTML page ", 99},
        {"last row", "Kor_InfoPopup.html", "No help topic associated with this item.", 2013},
        {"not a file name", "_SSP_", "Template for Online Tracking", 2000},
        {"lower case is another key", "kor_primary.html", "", -1},
        {"bare name of a folder key", "Kor_SimpleShippingTemplate.html", "", -1},
        {"folder key itself", "ShipControl\\Kor_SimpleShippingTemplate.html", "Template for Shipping", 43},
        {"unknown", "Kor_Unknown.html", "", -1},
        {"empty", "", "", -1},
    };
    // Instance() is shared across tests, so its maps may already be built; none of the
    // expectations depend on that.
    const auto& catalogue = CTemplateCatalogue::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalogue.GetTemplateDescription(c.fileName), c.description);
        EXPECT_EQ(GetTemplateDescription(c.fileName), c.description);
        // A fresh CUpgradeJob is expected to report the same text as the catalogue.
        EXPECT_EQ(CUpgradeJob().GetTemplateDescription(c.fileName), c.description);
        EXPECT_EQ(catalogue.GetTemplateNumber(c.fileName), c.number);
    }
}

TEST(CatalogueLookup, NameAndDescriptionByNumber) {
    const auto& catalogue = CTemplateCatalogue::Instance();
    EXPECT_EQ(catalogue.GetTemplateName(1), "Kor_Primary.html");
    EXPECT_EQ(catalogue.GetTemplateDescription(1), "The primary template page name");
    EXPECT_EQ(catalogue.GetTemplateName(98), "ShipControl\\Kor_ShippingSelectTemplate.html");
    // Number 61 still names the file, but the file's description is that of its later row.
    EXPECT_EQ(catalogue.GetTemplateName(61), "Kor_InfoLine.html");
    // Number 61 names Kor_InfoLine.html, whose text id comes from its later row, 0, so the
    // description is empty.
    EXPECT_EQ(catalogue.GetTemplateDescription(61), "");
    // 100 is the number of no row, so both name and description come back empty.
    EXPECT_EQ(catalogue.GetTemplateName(100), "");
    EXPECT_EQ(catalogue.GetTemplateDescription(100), "");
}

TEST(CatalogueLookup, EveryRowIsReachable) {
    const auto rows = CTemplateCatalogue::AllRows();
    // 106 rows but only 105 distinct names (checked at the end), because Kor_InfoLine.html is
    // listed twice.
    ASSERT_EQ(rows.size(), 106u);
    const auto& catalogue = CTemplateCatalogue::Instance();
    std::set<std::string> names;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszFileName);
        names.insert(row.pszFileName);
        EXPECT_EQ(catalogue.GetTemplateName(row.nTemplate), row.pszFileName);
        // The name lookup above still holds for row 61, but its name now resolves to row 36, so
        // the number and description checks would not match it.
        const bool superseded = row.nTemplate == 61;  // the first "Kor_InfoLine.html" row
        if (superseded) continue;
        EXPECT_EQ(catalogue.GetTemplateNumber(row.pszFileName), row.nTemplate);
        // Every id but 0 and 3677 has its text.
        const bool hasText = row.nTextID != 0 && row.nTextID != 3677;
        EXPECT_EQ(catalogue.GetTemplateDescription(std::string(row.pszFileName)).empty(), !hasText);
        // The two number ranges the table keeps: 1 to 99 and 2000 to 2013.
        EXPECT_TRUE((row.nTemplate >= 1 && row.nTemplate <= 99) || (row.nTemplate >= 2000 && row.nTemplate <= 2013));
    }
    EXPECT_EQ(names.size(), 105u);
}

TEST(CatalogueLookup, MapsAreBuiltOnFirstLookupOnly) {
    // A new catalogue rather than Instance(), so the build count starts at 0 whatever earlier
    // tests did.
    const CTemplateCatalogue catalogue;
    EXPECT_EQ(catalogue.BuildCount(), 0);
    EXPECT_EQ(catalogue.GetTemplateNumber("Kor_Footer.html"), 3);
    EXPECT_EQ(catalogue.BuildCount(), 1);
    EXPECT_EQ(catalogue.GetTemplateDescription("Kor_Header.html"), "The page header template");
    EXPECT_EQ(catalogue.GetTemplateName(2), "Kor_Header.html");
    // Lookups of all three kinds have run, yet the maps were built only once.
    EXPECT_EQ(catalogue.BuildCount(), 1);
}

}  // namespace
}  // namespace kor::upgrader
