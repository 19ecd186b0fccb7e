// The page logic without a window toolkit: the text-width search, ADF names, and the
// fields validation focuses, hidden ones included (a window cannot show those).
#include "psp/common/pspconfigpage.h"
#include "psp/common/relaycontrolpage.h"
#include "psp/common/tests/psp_fixture.h"

namespace kor::psp::test {
namespace {

// NarrowestTextWidth gets the screen width and a height function. Example: a 700-pixel text at
// half of a 1000-pixel screen (500) wraps to 2 lines; the narrowest width that still needs only 2
// lines is 350. 1200 pixels needs 3 lines at 500, and 400 is the narrowest width for 3.
TEST(NarrowestTextWidth, FindsTheNarrowestWidthWithTheLinesOfHalfTheScreen) {
    struct Case {
        const char* name;
        int textWidth;  // the text's width on one line, in pixels
        int screen;
        int expected;
    };
    const Case cases[] = {
        {"one short line keeps its own width", 300, 1000, 300},
        {"two lines at half the screen are balanced", 700, 1000, 350},
        {"three lines", 1200, 1000, 400},
        {"exactly half the screen", 500, 1000, 500},
        {"no screen", 300, 0, 0},
    };
    for (const Case& c : cases) {
        // Lines of 20 pixels; a text breaks into as many lines as the width needs.
        auto height = [&](int width) { return width <= 0 ? 1 << 20 : 20 * ((c.textWidth + width - 1) / width); };
        EXPECT_EQ(NarrowestTextWidth(c.screen, height), c.expected) << c.name;
    }
}

TEST(ParseAdfName, NumberAndBase) {
    struct Case {
        const char* name;
        int number;
        const char* base;
    };
    const Case cases[] = {
        {"ADF01_Label", 1, "ADF01"}, {"ADF10_x", 10, "ADF10"}, {"ADF00_x", 0, ""},    {"ADF11_x", 0, ""},
        {"ADF1_x", 0, ""},           {"ADF05", 0, ""},         {"ADF03_a_b", 0, ""},  {"ADF07_", 7, "ADF07"},
    };
    for (const Case& c : cases) {
        const AdfName adf = ParseAdfName(c.name);
        EXPECT_EQ(adf.number, c.number) << c.name;
        EXPECT_EQ(adf.base, c.base) << c.name;
    }
}

// A window that only remembers what the logic focused.
class FocusRecorder final : public PageWindow {
public:
    void SetText(int, const std::string&) override {}
    void SetChecked(int, bool) override {}
    void SetVisible(int, bool) override {}
    void SetLimit(int, int) override {}
    void SetPasswordMode(int) override {}
    void SetFocusTo(int id) override { focused.push_back(id); }
    void EnableAll(bool) override {}
    void ShowHelp(const std::string&) override {}
    void ShowVersionBox(int, int, const std::string&) override {}
    void ShowCurrencyWarning(const std::string&, const std::string&, const std::string&) override {}
    void GrowForRows(int) override {}
    std::vector<int> focused;
};

// Each case leaves exactly one required field missing or malformed and checks that validation
// fails and focuses that field. The field is focused even when the current mode hides it.
TEST_F(PspHome, ValidationFocusesHiddenFieldsToo) {
    using namespace page202;
    struct Case {
        const char* name;
        std::map<std::string, odbc::Field> columns;
        bool chooseTest;
        int focus;
    };
    const std::map<std::string, odbc::Field> testSet = {{"TestModeAvailable", int64_t{1}},
                                                        {"DBPlugInScriptName", std::string("t.pl")}};
    const Case cases[] = {
        {"live plug-in script", {{"PlugInScriptName", std::string()}}, false, kLivePlugIn},
        {"test plug-in script", {{"TestModeAvailable", int64_t{1}}}, true, kTestPlugIn},
        {"test provider url", testSet, true, kTestUrl},
        {"live provider url", {{"ProviderURL", std::string("http:/x.example")}}, false, kLiveUrl},
        {"template name", {{"TemplateName", std::string()}}, false, kTemplateName},
    };
    for (const Case& c : cases) {
        COCCProviderSet record(*m_db);
        ASSERT_TRUE(record.Open(AddProvider(c.columns)));
        PspConfigPage page(PageKind::Generic, "caption", record);
        FocusRecorder window;
        page.Open(window);
        // Choosing the test-mode radio makes validation check the test fields, so the test plug-in
        // and test URL cases reach their own controls.
        if (c.chooseTest) page.OnRadioClicked(kTestMode);
        // The empty site directory, bSave false and empty callback make this a check-only
        // validation.
        EXPECT_FALSE(page.Validate("", false, {})) << c.name;
        // Exactly one focus request is expected, so validation stops at the first bad field.
        EXPECT_EQ(window.focused, std::vector<int>{c.focus}) << c.name;
        EXPECT_EQ(page.LastFocus(), c.focus) << c.name;
    }
}

}  // namespace
}  // namespace kor::psp::test
