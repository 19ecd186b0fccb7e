// Message filling, the unattended actions' syntax and the help texts' lookup.
#include <gtest/gtest.h>

#include "netwizard/frame/contexthelp.h"
#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/wizardactions.h"

namespace kor::netwizard {
namespace {

// Values go in exactly as given. A value that holds "%s%n%d %x" comes out unchanged. A "%d" takes
// the next value in order just as "%s" does. "%%" becomes one "%". A placeholder with no value
// left stays as "%s". A lone trailing "%" is kept.
TEST(FillText, ValuesAreInsertedAsTheyStand) {
    const struct {
        const char* name;
        const char* text;
        std::initializer_list<std::string_view> values;
        const char* expected;
    } cases[] = {
        {"one value", "Error: %s.", {"no route"}, "Error: no route."},
        {"value holding formats", "Server said %s", {"%s%n%d %x"}, "Server said %s%n%d %x"},
        {"numbers and text in order", "(%d) %s", {"404", "Not Found"}, "(404) Not Found"},
        {"percent sign", "100%% of %s", {"it"}, "100% of it"},
        {"missing value keeps the placeholder", "%s and %s", {"a"}, "a and %s"},
        {"trailing percent", "50%", {}, "50%"},
    };
    // Each row is streamed with its name, so a failure shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(FillText(c.text, c.values), c.expected) << c.name;
}

TEST(WizardActions, ParsesTheActionsScriptsWrite) {
    // Actions are separated by commas. Inside a value, "\," is a literal comma and "\\" a literal
    // backslash, so the fourth action's text is a,b\c=d. Only the first '=' splits the field from
    // the text, so the later '=' stays in the text.
    auto parsed = ParseWizardActions("next,tick:ConfirmSslUsage,type:CgiScriptId=12,type:Field=a\\,b\\\\c=d,back,"
                                     "choose:1029,untick:PassiveFtp,finish,cancel");
    ASSERT_TRUE(parsed) << parsed.error().message;
    const auto& a = *parsed;
    // Nine actions: next, tick, two types, back, choose, untick, finish and cancel.
    ASSERT_EQ(a.size(), 9u);
    using K = WizardAction::Kind;
    EXPECT_EQ(a[0].kind, K::Next);
    EXPECT_EQ(a[1].kind, K::Tick);
    EXPECT_EQ(a[1].field, "ConfirmSslUsage");
    EXPECT_EQ(a[2].kind, K::Type);
    EXPECT_EQ(a[2].text, "12");
    EXPECT_EQ(a[3].field, "Field");
    EXPECT_EQ(a[3].text, "a,b\\c=d");
    EXPECT_EQ(a[5].kind, K::Choose);
    EXPECT_EQ(a[5].field, "1029");
    EXPECT_EQ(a[6].kind, K::Untick);
    EXPECT_EQ(a[8].kind, K::Cancel);
    // An empty script is not an error; it parses to an empty list.
    EXPECT_TRUE(ParseWizardActions("")->empty());
}

TEST(WizardActions, RefusesWhatIsNotAnAction) {
    // The refused scripts are an unknown word, a trailing comma, a type without '=', a type with
    // an empty field, a tick with an empty field, a field given to next, and a keyword with a
    // capital letter.
    for (const char* bad : {"jump", "next,", "type:Field", "type:=x", "tick:", "next:Field", "Next"}) {
        auto parsed = ParseWizardActions(bad);
        EXPECT_FALSE(parsed) << bad;
        if (!parsed) {
            // Every refusal carries the phrase "is not an action", whatever the kind of mistake.
            EXPECT_NE(parsed.error().message.find("is not an action"), std::string::npos) << bad;
        }
    }
}

TEST(ContextHelp, ControlsWithoutATopicSayThereIsNone) {
    PageControl label;
    label.kind = ControlKind::Label;
    EXPECT_EQ(ContextHelpText(130, label), kNoHelpTopic);
    PageControl unknown;
    unknown.kind = ControlKind::Edit;
    // An edit control whose id has no topic gets the same answer as a label.
    unknown.id = 9999;
    EXPECT_EQ(ContextHelpText(130, unknown), kNoHelpTopic);
    EXPECT_EQ(HelpContextId(130, 1357), 0x8082054Du);
}

}  // namespace
}  // namespace kor::netwizard
