// The validating fields' decisions: typing, pasting, program-set text and the
// exchange with records, by kind.
#include "netwizard/pages/fieldkind.h"

#include <gtest/gtest.h>

namespace kor::netwizard {
namespace {

// Each row checks both the return value and the text, which FilterFieldText changes in place by
// dropping disallowed characters and keeping the rest in order.
TEST(FilterFieldText, ListKindsKeepAllowedCharactersInOrder) {
    const struct {
        int kind;
        const char* input;
        // In these rows true comes exactly when nothing was dropped: "2a0b2c4" loses three letters
        // and gives false.
        bool accepted;
        const char* result;
    } cases[] = {
        {kFieldDigits, "", true, ""},
        {kFieldDigits, "2024", true, "2024"},
        {kFieldDigits, "2a0b2c4", false, "2024"},
        {kFieldDecimal, "-1.5e3", false, "-1.53"},
        {kFieldInteger, "-12.0", false, "-120"},
        {kFieldNumberExpr, "+5% off", false, "+5%"},
        {kFieldDigitList, "1 * 2, 3", false, "1 * 2 3"},
        {kFieldHostName, "www.example-1.com", true, "www.example-1.com"},
        {kFieldHostName, "mail_server:25", false, "mailserver"},  // the port has a field of its own
        {kFieldHostName, "http://proxy.example.com:3128/", false, "proxy.example.com"},
        {kFieldHostAndPort, "smtp://mail.example.com:587", false, "mail.example.com:587"},
        {kFieldHostAndPort, "smtp://user@mail.example.com/", false, "mail.example.com"},
        {kFieldHostAndPort, "mail.example.com:587", true, "mail.example.com:587"},
        {kFieldHostName, ":", false, ""},  // a typed colon is dropped, as any other character
        {kFieldPlain, "any \"thing\" <at> all", true, "any \"thing\" <at> all"},
        {7, "a/b|c", false, "abc"},                 // the rule of kind 6
        {9, "/usr/bin/perl?", false, "/usr/bin/perl"},
        {13, "id-42", false, "id42"},
        {99, "no*rule", true, "no*rule"},
    };
    // A kind with no rule, such as 99, keeps any text and returns true, as the last row expects.
    for (const auto& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(FilterFieldText(c.kind, text), c.accepted) << c.kind << " " << c.input;
        EXPECT_EQ(text, c.result) << c.kind << " " << c.input;
    }
}

TEST(FilterFieldText, FileNameAsksAboutBlanksOnlyWhenVisible) {
    int asked = 0;
    std::string text = "my page.htm";
    // The callback is the question about blanks: false (Cancel) rejects the name, true lets the
    // file-name check go on.
    EXPECT_FALSE(FilterFieldText(kFieldFileName, text, [&] { return ++asked, false; }));  // Cancel
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(FilterFieldText(kFieldFileName, text, [&] { return ++asked, true; }));  // OK: file-name check
    EXPECT_EQ(asked, 2);
    // With no callback nothing is asked and the blank is accepted.
    EXPECT_TRUE(FilterFieldText(kFieldFileName, text));  // not visible: nothing asked
    text = "page#1.htm";
    // A '#' fails the check and leaves the text as it was.
    EXPECT_FALSE(FilterFieldText(kFieldFileName, text));
    EXPECT_EQ(text, "page#1.htm");
    text = "it's.htm";
    EXPECT_FALSE(FilterFieldText(kFieldFileName, text));
    // Here the text is changed even though the check fails: the doubled dot becomes one and the
    // slash is removed.
    text = "a..b/c.htm";
    EXPECT_FALSE(FilterFieldText(kFieldFileName, text));
    EXPECT_EQ(text, "a.bc.htm");
}

TEST(TypeCharacter, FilterAndRoom) {
    // FieldTraits takes the kind and the maximum length; a length of 0 means no limit, as the
    // unlimited field shows.
    const FieldTraits digits{kFieldDigits, 4};
    // The arguments after the character are the current text length and the selection length: a
    // digit at 4 of 4 beeps, but with one character selected it replaces it and passes.
    EXPECT_EQ(TypeCharacter(digits, 'a', 2, 0), TypedAction::Beep);
    EXPECT_EQ(TypeCharacter(digits, '7', 2, 0), TypedAction::Pass);
    EXPECT_EQ(TypeCharacter(digits, '7', 4, 0), TypedAction::Beep);   // full
    EXPECT_EQ(TypeCharacter(digits, '7', 4, 1), TypedAction::Pass);   // replaces the selection
    // Control characters such as backspace pass before any kind or length check.
    EXPECT_EQ(TypeCharacter(digits, '\b', 4, 0), TypedAction::Pass);  // controls pass unchecked
    const FieldTraits unlimited{kFieldPlain, 0};
    EXPECT_EQ(TypeCharacter(unlimited, 'x', 100000, 0), TypedAction::Pass);
    EXPECT_EQ(TypeCharacter(FieldTraits{kFieldPlain, 10}, '\xe9', 0, 0), TypedAction::Pass);
}

TEST(SetTextByProgram, FiltersAndBeeps) {
    // Program-set text is filtered like typed text and beeps for dropped characters, but the
    // length limit is not applied: five digits come back under a limit of 3.
    auto outcome = SetTextByProgram(FieldTraits{kFieldDigits, 3}, "12ab345");
    EXPECT_TRUE(outcome.beep);
    EXPECT_EQ(outcome.text, "12345");  // the length limit is the user's, not the program's
    outcome = SetTextByProgram(FieldTraits{kFieldDigits, 3}, "123");
    EXPECT_FALSE(outcome.beep);
    EXPECT_EQ(outcome.text, "123");
}

TEST(SetTextByProgram, SingleLineFieldCutsAtFirstLineBreak) {
    const struct {
        const char* input;
        bool multiLine;
        const char* result;
    } cases[] = {
        {"ftp.example.com\r\nUSER x", false, "ftp.example.com"},
        {"first\nsecond", false, "first"},
        {"first\rsecond", false, "first"},
        {"\r\nhidden", false, ""},
        {"line1\r\nline2", true, "line1\r\nline2"},
    };
    for (const auto& c : cases) {
        // The third FieldTraits member marks a multi-line field, which keeps breaks; in a
        // single-line field CR or LF alone ends the value, a leading break gives empty text, and
        // none of this beeps.
        auto outcome = SetTextByProgram(FieldTraits{kFieldPlain, 0, c.multiLine}, c.input);
        EXPECT_EQ(outcome.text, c.result) << c.input;
        EXPECT_FALSE(outcome.beep);
    }
}

// One paste row: the field, clipboard text, current text length and selection length go in; the
// inserted text, beep and message are expected out.
struct PasteCase {
    const char* name;
    FieldTraits field;
    const char* clipboard;
    int textLength;
    int selectionLength;
    const char* insert;
    bool beep;
    PasteMessage message;
};

// gtest uses PrintTo to show a failing row by its name and clipboard text.
void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name << " \"" << c.clipboard << "\""; }

class PasteTest : public testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, InsertsWhatFits) {
    const PasteCase& c = GetParam();
    const PasteOutcome outcome = Paste(c.field, c.clipboard, c.textLength, c.selectionLength);
    EXPECT_EQ(outcome.insert, c.insert);
    EXPECT_EQ(outcome.beep, c.beep);
    EXPECT_EQ(outcome.message, c.message);
}

// Room is the limit minus the text length plus the selection: 10 - 6 + 0 = 4 keeps "0123" with
// NotAllFitted, while 10 - 10 + 3 = 3 takes "abc" whole. Filtering comes first: "1a2b3c" becomes
// "123", room 4 - 2 = 2 keeps "12", and the letters beep. Text emptied by filtering gives
// AllIgnored without a beep, but text emptied by a line break gives no message.
INSTANTIATE_TEST_SUITE_P(
    Table, PasteTest,
    testing::Values(
        PasteCase{"digitsAmongLetters", {kFieldDigits, 0}, "a1b2c3", 0, 0, "123", true, PasteMessage::None},
        PasteCase{"onlyLetters", {kFieldDigits, 0}, "abc", 0, 0, "", false, PasteMessage::AllIgnored},
        PasteCase{"tenIntoRoomForFour", {kFieldPlain, 10}, "0123456789", 6, 0, "0123", false,
                  PasteMessage::NotAllFitted},
        PasteCase{"noRoom", {kFieldPlain, 10}, "0123456789", 10, 0, "", false, PasteMessage::NoRoom},
        PasteCase{"selectionMakesRoom", {kFieldPlain, 10}, "abc", 10, 3, "abc", false, PasteMessage::None},
        PasteCase{"lineBreakCut", {kFieldPlain, 0}, "host.example.com\r\nQUIT", 0, 0, "host.example.com", false,
                  PasteMessage::None},
        PasteCase{"onlyALineBreak", {kFieldPlain, 0}, "\r\nx", 0, 0, "", false, PasteMessage::None},
        PasteCase{"multiLineKeepsBreaks", {kFieldPlain, 0, true}, "a\r\nb", 0, 0, "a\r\nb", false,
                  PasteMessage::None},
        PasteCase{"filteredAndTooLong", {kFieldDigits, 4}, "1a2b3c", 2, 0, "12", true, PasteMessage::NotAllFitted},
        PasteCase{"serverAddressCopiedAsUrl", {kFieldHostAndPort, 255}, "smtp://mail.example.com:587", 0, 0,
                  "mail.example.com:587", true, PasteMessage::None}),
    [](const testing::TestParamInfo<PasteCase>& row) { return row.param.name; });

// Only fragments of the NoRoom and NotAllFitted texts are checked; None maps to an empty text.
TEST(Paste, MessageTexts) {
    EXPECT_STREQ(PasteMessageText(PasteMessage::AllIgnored),
                 "All of the text that you pasted was ignored because\nthe characters were not allowed in the field.");
    EXPECT_NE(std::string(PasteMessageText(PasteMessage::NoRoom)).find("room for all the\n"), std::string::npos);
    EXPECT_NE(std::string(PasteMessageText(PasteMessage::NotAllFitted)).find("room for some of the\n"),
              std::string::npos);
    EXPECT_STREQ(PasteMessageText(PasteMessage::None), "");
}

TEST(Exchange, RecordValuesPassThroughTheFieldRules) {
    const FieldTraits host{kFieldHostName, 64};
    // Loading from a record applies the field's own rules: everything after the first line break
    // goes, and the underscore is dropped.
    EXPECT_EQ(LoadFieldFromRecord(host, "mail.example.com\r\nRCPT TO:<x>"), "mail.example.com");
    EXPECT_EQ(LoadFieldFromRecord(host, "smtp_server"), "smtpserver");
    std::string record = "old";
    // Saving replaces the record string with the field text.
    SaveFieldToRecord("new.example.com", record);
    EXPECT_EQ(record, "new.example.com");
}

}  // namespace
}  // namespace kor::netwizard
