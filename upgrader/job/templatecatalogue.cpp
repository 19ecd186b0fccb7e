// The template catalogue: the host's template files with their numbers and descriptions.
#include "upgrader/job/templatecatalogue.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

namespace {

// Catalogue order matters only for repeated keys: "Kor_InfoLine.html" is listed
// twice and its second row (number 36, no description) is the one that counts.
constexpr TemplateCatalogueRow kRows[] = {
    {5, 3685, "Kor_SectionHeadImage.html"},
    {8, 3689, "Kor_CatalogBody.html"},
    {33, 3699, "Kor_ShoppingCart.html"},
    {32, 3702, "Kor_ConfirmRemoveTemplate.html"},
    {3, 3682, "Kor_Footer.html"},
    {2, 3681, "Kor_Header.html"},
    {61, 3687, "Kor_InfoLine.html"},
    {36, 0, "Kor_InfoLine.html"},
    {34, 3703, "Kor_InfoBody.html"},
    {4, 3680, "Kor_LogoImage.html"},
    {9, 3690, "Kor_MarketText.html"},
    {7, 3684, "Kor_NavigationImage.html"},
    {6, 3683, "Kor_NavigationItem.html"},
    {42, 3698, "Kor_OrderDetail.html"},
    {22, 3708, "Kor_ParentSectionsLink.html"},
    {23, 3710, "Kor_ParentSectionsSeparator.html"},
    {24, 3709, "Kor_ParentSectionsThis.html"},
    {37, 3724, "Kor_Order00.html"},
    {38, 3725, "Kor_Order01.html"},
    {39, 3726, "Kor_Order02.html"},
    {40, 3727, "Kor_Order03.html"},
    {41, 3728, "Kor_Order04.html"},
    {1, 3678, "Kor_Primary.html"},
    {19, 3691, "Kor_CartButton.html"},
    {17, 3686, "Kor_ProductImage.html"},
    {18, 3692, "Kor_ProductPrice.html"},
    {21, 3729, "Kor_ProductSeparator.html"},
    {20, 3693, "Kor_Suspended.html"},
    {51, 3694, "Kor_OutOfStock.html"},
    {16, 3697, "Kor_ProductLine.html"},
    {12, 3696, "Kor_ProductBody.html"},
    {14, 3684, "Kor_SectionNavImage.html"},
    {13, 3688, "Kor_SectionLine.html"},
    {15, 3695, "Kor_SectionSeparator.html"},
    {26, 3704, "Kor_SiteMap.html"},
    {29, 3707, "Kor_SiteMapIndentEnd.html"},
    {27, 3706, "Kor_SiteMapIndentBegin.html"},
    {28, 3705, "Kor_SiteMapSectionLine.html"},
    {49, 3711, "Kor_FrameNavBar.html"},
    {11, 3712, "Kor_FrameNavigationItem.html"},
    {48, 3713, "Kor_FrameSet.html"},
    {35, 3714, "Kor_MouseOver.html"},
    {62, 3715, "Kor_SharedSSLBouncePage.html"},
    {63, 3716, "Kor_LocationSelectTemplate.html"},
    {45, 3720, "Kor_LoginPage.html"},
    {52, 3718, "Kor_LoginUsername.html"},
    {82, 3719, "Kor_LoginPassword.html"},
    {72, 3721, "Kor_SignPage.html"},
    {64, 3723, "Kor_FrameLoad.html"},
    {70, 3722, "Kor_FrameFail.html"},
    {55, 3733, "Kor_SearchProperties.html"},
    {56, 3735, "Kor_SearchText.html"},
    {57, 3730, "Kor_SearchCheck.html"},
    {58, 3734, "Kor_SearchRadio.html"},
    {59, 3731, "Kor_SearchDrop.html"},
    {60, 3732, "Kor_SearchList.html"},
    {83, 3717, "Kor_AdvancedTax.html"},
    {84, 3746, "Kor_VariantListHeader.html"},
    {69, 3744, "Kor_VariantListChoice.html"},
    {87, 3745, "Kor_VariantListFooter.html"},
    {90, 3736, "Kor_VariantAttributeName.html"},
    {88, 3747, "Kor_VariantRadioButton.html"},
    {85, 3743, "Kor_VariantCheckBox.html"},
    {73, 3739, "Kor_VariantBtnTableHeader.html"},
    {86, 3737, "Kor_VariantBtnTableColRowLabel.html"},
    {74, 3738, "Kor_VariantBtnTableFooter.html"},
    {89, 3741, "Kor_VariantBtnTableRowHeader.html"},
    {75, 3742, "Kor_VariantBtnTableRowItem.html"},
    {68, 3740, "Kor_VariantBtnTableRowFooter.html"},
    {30, 3700, "Kor_SearchTemplate.html"},
    {31, 3701, "Kor_ResultsTemplate.html"},
    {71, 4386, "Kor_CustomerEmail.txt"},
    {53, 4387, "Kor_AdminEmail.txt"},
    {54, 4388, "Kor_BuyerEmail.txt"},
    {43, 4389, "ShipControl\\Kor_SimpleShippingTemplate.html"},
    {98, 4390, "ShipControl\\Kor_ShippingSelectTemplate.html"},
    {67, 4391, "Kor_BrochureFrameNavBar.html"},
    {66, 4392, "Kor_BrochureFrameNavItem.html"},
    {65, 4393, "Kor_BrochureFrameSet.html"},
    {2011, 3677, "Kor_BrochureFrameLoad.html"},
    {78, 4394, "Kor_BrochureImage.html"},
    {76, 4395, "Kor_BrochureNavImage.html"},
    {79, 4396, "Kor_BrochureNavItem.html"},
    {77, 4397, "Kor_BrochureDisabledNavItem.html"},
    {80, 4398, "Kor_BrochurePrimary.html"},
    {81, 4399, "Kor_BounceBody.html"},
    {46, 4400, "_ONLINE_CC_"},
    {91, 4401, "Kor_SimpleSearch.html"},
    {92, 4402, "Kor_OrderRecEmail.txt"},
    {93, 4403, "Kor_PaymentRecEmail.txt"},
    {94, 4404, "Kor_OrderShipEmail.txt"},
    {95, 4405, "Kor_ShoppingCartXML.html"},
    {99, 138, "Kor_VariantComponentName.html"},
    {2000, 4407, "_SSP_"},
    {2001, 4408, "Kor_PoweredBy.html"},
    {2002, 140, "Kor_VariantBtnTableRowImage.html"},
    {2003, 141, "Kor_CartButtonImage.html"},
    {2004, 57646, "Kor_SingleCartButton.html"},
    {2006, 57647, "Kor_SingleCartButtonImg.html"},
    {2005, 57645, "Kor_ExtendedInfo.html"},
    {2009, 162, "Kor_P3PRef.xml"},
    {2007, 160, "Kor_ExtendedInfoButton.html"},
    {2008, 161, "Kor_ExtendedInfoButtonImage.html"},
    {2010, 163, "Kor_PasswordEmail.txt"},
    {2012, 187, "Kor_ContactUs.html"},
    {2013, 188, "Kor_InfoPopup.html"},
};

// One string-table entry: the id that catalogue rows refer to and its text. kTexts keeps these
// entries sorted so that LoadCatalogueString can binary-search them.
struct CatalogueText {
    // The search key. It is strictly increasing across kTexts, which TextsSorted checks at compile
    // time.
    unsigned nID;
    // Points at a string literal with static storage; callers get a std::string built from it.
    const char* pszText;
};

// The upgrader's string-table entries that the catalogue refers to, sorted by id.
// Trailing blanks are part of the texts. Id 3677 has no text.
constexpr CatalogueText kTexts[] = {
    {138, "This template will insert the name of the component into the HTML page "},
    {140, "Template for the variant table row image"},
    {141, "Template for the Cart button image"},
    {160, "Template for the Extended Product Information button"},
    {161, "Template for the Extended Product Information button image"},
    {162, "Template for P3P reference"},
    {163, "Template for buyer password mail"},
    {187, "Template for Contact Us mail form"},
    {188, "No help topic associated with this item."},
    {3678, "The primary template page name"},
    {3680, "The logo image template"},
    {3681, "The page header template"},
    {3682, "The page footer template"},
    {3683, "The navigation item template"},
    {3684, "The section navigation image template"},
    {3685, "The section header image template "},
    {3686, "The product image template "},
    {3687, "The information line template"},
    {3688, "The section line template"},
    {3689, "The catalog body template "},
    {3690, "The marketing message template"},
    {3691, "The add to cart button format"},
    {3692, "The product price format"},
    {3693, "The catalog suspended message"},
    {3694, "Out of stock message template"},
    {3695, "The section separator bar template"},
    {3696, "The product body template"},
    {3697, "The product line template"},
    {3698, "The order details template"},
    {3699, "The shopping cart template"},
    {3700, "The search page template"},
    {3701, "The search results page template"},
    {3702, "for confirming the removal of products"},
    {3703, "The template for the information page"},
    {3704, "The template for the sitemap page"},
    {3705, "Site map section line"},
    {3706, "Site map indent begin"},
    {3707, "Site map indent end"},
    {3708, "Parent section hyperlink"},
    {3709, "\"This section\" in parent section links"},
    {3710, "Separator in parent section links"},
    {3711, "Framed navigation bar"},
    {3712, "Framed navigation item"},
    {3713, "Top level frame set"},
    {3714, "Mouse over call back code"},
    {3715, "SSL page"},
    {3716, "The location selection HTML"},
    {3717, "The advanced tax HTML"},
    {3718, "Contains the HTML to insert a text field for registered customers to enter their username."},
    {3719, "Contains the HTML to insert a text field for registered customers to enter their password"},
    {3720, "This template is used for the main body of the login page in Korvane Business"},
    {3721, "This template is used when necessary for customers to re-affirm their identity when checking out"},
    {3722, "Contains the JavaScript that controls loading the frameset page if someone tries to view a page that should be within a frameset"},
    {3723, "Contains the JavaScript that controls loading the frameset page if someone tries to view a page that should be within a frameset"},
    {3724, "This page consists primarily of the preliminary shipping information prompts"},
    {3725, "This page consists of the invoice address, tax, and shipping class prompts"},
    {3726, "This page consists of the delivery address, general information, and payment prompts"},
    {3727, "This page is the Java applet page"},
    {3728, "The receipt page displays a complete order summary including payment details and addresses"},
    {3729, "The template for the product separator bar "},
    {3730, "The template used to insert a checkbox into the Korvane Business search control"},
    {3731, "The template used to insert a drop-down list into the Korvane Business search control"},
    {3732, "The template used to insert a list box into the Korvane Business search control"},
    {3733, "The template used to insert each Korvane Business property/attribute based search tool into the HTML."},
    {3734, "The template used to insert a radio button into the Korvane Business search control"},
    {3735, "The template used to insert a text field into the Korvane Business search control"},
    {3736, "This template will insert the name of the attribute into the HTML page "},
    {3737, "This template will insert the code for a button label in a push-button table"},
    {3738, "This template contains the HTML to end a push button table"},
    {3739, "This template will insert the code for the first row in a push-button table"},
    {3740, "This template contains the HTML to end row in a push button table"},
    {3741, "This template will insert the code for the start of a row in a push-button table"},
    {3742, "This template will insert the code for a button in a push-button table"},
    {3743, "This template will insert a check box for a product attribute into the HTML page"},
    {3744, "This template will insert the code for a choice entry in an attribute drop-down list"},
    {3745, "This template contains the HTML to end an attribute drop-down list"},
    {3746, "This template will insert the first line of code for a attribute drop-down list into the HTML page"},
    {3747, "This template will insert a radio button for a product attribute into the HTML page"},
    {4386, "Template for Customer Email"},
    {4387, "Template for Administrator Email "},
    {4388, "Template for Buyer email"},
    {4389, "Template for Shipping"},
    {4390, "Template for Advanced Shipping"},
    {4391, "Template for Brochure Framed Navigation Bar"},
    {4392, "Template for Brochure Framed Navigation Item"},
    {4393, "Template for Brochure Frameset"},
    {4394, "Template for Brochure Image"},
    {4395, "Template for Brochure Navigation Image"},
    {4396, "Template for Brochure Navigation Item"},
    {4397, "Template for Disabled Brochure Navigation Item"},
    {4398, "Template for Brochure Primary"},
    {4399, "Template for Bounce Page"},
    {4400, "Template for Online Credit Cards"},
    {4401, "Template for Simple Search bar"},
    {4402, "Template for Order Received email"},
    {4403, "Template for Payment Received email"},
    {4404, "Template for Order Shipped email"},
    {4405, "Template for the Shopping Cart code"},
    {4407, "Template for Online Tracking"},
    {4408, "Template for powered by"},
    {57645, "Template for the Extended Product Info"},
    {57646, "Template for the Single Cart button per page"},
    {57647, "Template for the Single Cart button image per page"},
};

// Evaluated at compile time by the static_assert below. It walks neighbouring pairs and fails on
// the first pair whose ids are not strictly increasing, so an out-of-order or repeated id stops
// the build instead of making lower_bound miss entries.
constexpr bool TextsSorted() {
    // Starts at 1 so each step compares entry i with the one before it; a one-entry array would
    // pass trivially.
    for (size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].nID >= kTexts[i].nID) return false;
    return true;
}
// std::lower_bound in LoadCatalogueString finds the right entry only on a sorted range; this check
// keeps that precondition through any edit to kTexts.
static_assert(TextsSorted(), "catalogue texts must be sorted by id for the lookup");

// The larger of 17 and 6/5 of the row count, as the lookup tables were sized.
size_t BucketCount(size_t rows) { return std::max<size_t>(17, rows * 6 / 5); }

}  // namespace

// Binary search for the first entry whose id is not below nTextID, then an exact-match test. For
// 3677 the search lands on 3678, the ids differ, and "" is returned; an id above 57647 lands on
// end() and also gives "".
std::string LoadCatalogueString(unsigned nTextID) {
    // The comparator takes the element first and the searched id second, which is the order
    // lower_bound passes them in.
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), nTextID,
                                     [](const CatalogueText& t, unsigned id) { return t.nID < id; });
    // Both checks are needed: end() covers ids past the last entry, and the id test covers gaps
    // such as 0 or 3677.
    if (it == std::end(kTexts) || it->nID != nTextID) return {};
    // Copies the literal into a new string on each call; nothing is cached.
    return it->pszText;
}

// The span covers the whole constexpr array, which has static storage, so the span stays valid for
// the program's lifetime; its size is the row count, 106.
std::span<const TemplateCatalogueRow> CTemplateCatalogue::AllRows() { return kRows; }

// Constructed on the first call with the default rows, and later calls return the same object. Its
// maps stay empty until the first lookup on it.
const CTemplateCatalogue& CTemplateCatalogue::Instance() {
    static const CTemplateCatalogue catalogue;
    return catalogue;
}

// Only the view is stored, not a copy of the rows, so the rows must outlive the catalogue; the
// default AllRows() does. No map is filled here.
CTemplateCatalogue::CTemplateCatalogue(std::span<const TemplateCatalogueRow> rows) : m_rows(rows) {}

// Fills all three maps from m_rows in one pass. Every public lookup reaches this first, directly
// or through GetTemplateName, so the first lookup of any kind pays for the build and later ones
// reuse the maps.
void CTemplateCatalogue::EnsureBuilt() const {
    // m_nBuilds is the only guard: once it is 1, the maps are kept as they are for the life of the
    // object.
    if (m_nBuilds > 0) return;
    // Sizes the tables for the row count. With the 106 catalogue rows this gives 106 * 6 / 5 = 127
    // buckets, while a table of 10 rows gets 12 and so the floor of 17.
    const size_t buckets = BucketCount(m_rows.size());
    // Reserving the buckets before inserting lets the loop below add all entries without a rehash
    // partway through.
    m_nameByNumber.rehash(buckets);
    m_textIdByName.rehash(buckets);
    m_numberByName.rehash(buckets);
    // Rows are taken in catalogue order and operator[] overwrites, so for a repeated key the last
    // row wins. Kor_InfoLine.html first gets number 61 and text 3687, then row 36 replaces both
    // with 36 and 0, while numbers 61 and 36 each keep naming that file.
    for (const auto& row : m_rows) {
        // The literal is copied into a std::string here, so the maps never point into the row
        // table.
        m_nameByNumber[row.nTemplate] = row.pszFileName;
        m_textIdByName[row.pszFileName] = row.nTextID;
        m_numberByName[row.pszFileName] = row.nTemplate;
    }
    // Incremented only after all maps are filled, so BuildCount reads 1 from then on.
    ++m_nBuilds;
}

// A missing name and a row with text id 0 both give "" without touching the string table;
// otherwise the id is looked up anew in kTexts on every call.
std::string CTemplateCatalogue::GetTemplateDescription(const std::string& strFileName) const {
    EnsureBuilt();
    const auto it = m_textIdByName.find(strFileName);
    // Id 0 marks a row with no description, as the later Kor_InfoLine.html row has.
    if (it == m_textIdByName.end() || it->second == 0) return {};
    return LoadCatalogueString(it->second);
}

// Needs an exact, case-sensitive match on the full key, so "kor_primary.html", or a name without
// its "ShipControl\\" folder, gives -1.
int CTemplateCatalogue::GetTemplateNumber(const std::string& strFileName) const {
    EnsureBuilt();
    const auto it = m_numberByName.find(strFileName);
    // Every row number is positive, so -1 cannot be mistaken for a template number.
    return it == m_numberByName.end() ? -1 : it->second;
}

// Returns a copy of the stored file name, or "" for a number no row carries, such as 100.
std::string CTemplateCatalogue::GetTemplateName(int nTemplate) const {
    EnsureBuilt();
    const auto it = m_nameByNumber.find(nTemplate);
    // An empty result stands for "unknown"; this works because no row has an empty file name.
    return it == m_nameByNumber.end() ? std::string{} : it->second;
}

// Goes from number to name, then from name to description, so the description is that of the
// name's last row: number 61 yields Kor_InfoLine.html and then text id 0, hence "".
std::string CTemplateCatalogue::GetTemplateDescription(int nTemplate) const {
    const std::string name = GetTemplateName(nTemplate);
    // The empty check skips the second lookup for an unknown number; both paths end in "".
    return name.empty() ? std::string{} : GetTemplateDescription(name);
}

// Goes through the program-wide Instance(), so the first call anywhere builds its maps.
std::string GetTemplateDescription(const std::string& strFileName) {
    return CTemplateCatalogue::Instance().GetTemplateDescription(strFileName);
}

namespace {

// Items take their description from the host's catalogue in every program that
// holds it (the merge below knows no catalogue).
const bool kDescriptionLookupSet = [] {
    // Runs once, during static initialization of this file. It registers with CTemplateUpgrade a
    // lambda that forwards each name to the free GetTemplateDescription above.
    CTemplateUpgrade::SetDescriptionLookup([](const std::string& name) { return GetTemplateDescription(name); });
    // The bool exists only so that the lambda can run as the initializer of a namespace-scope
    // constant.
    return true;
}();

}  // namespace

}  // namespace kor::upgrader
