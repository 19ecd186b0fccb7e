// What the wizard's validating text fields do with typed, pasted and program-set
// text, by field kind: the decisions only, so that the Qt field just applies them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kor::netwizard {

// Field kinds the pages use by name; the others (6 to 17, 19 to 21) are the character
// filters of the network utilities with the same number.
enum FieldKind : int {
    kFieldPlain = 0,        // no restriction
    kFieldDigits = 1,       // "0123456789"
    kFieldDecimal = 2,      // "-.0123456789"
    kFieldInteger = 3,      // "-0123456789"
    kFieldNumberExpr = 4,   // "+-.0123456789%"
    kFieldDigitList = 5,    // " *0123456789"
    kFieldPath = 9,         // server paths (Perl, web root)
    kFieldHostName = 18,    // letters, digits, "-" and "."
    kFieldFileName = 22,    // file names; asks about blanks
    kFieldHostAndPort = 23, // a host name with an optional ":port" (the SMTP server)
};

// The limit of a field whose maximum length is 0 (the system's default).
inline constexpr int kDefaultFieldLimit = 0x7FFFFFFE;

struct FieldTraits {
    int kind = kFieldPlain;
    int maxLength = 0;       // 0: kDefaultFieldLimit
    bool multiLine = false;  // single-line fields never hold a line break
};

// Asked for a file-name field holding a blank while it is visible; true to accept the
// name anyway. An empty function means the field is not visible: nothing is asked.
using AskAboutSpaces = std::function<bool()>;

inline constexpr const char* kFileNameSpacesQuestion =
    "The name of the file you selected contains spaces.\r\nYou will not be able to use it with some "
    "browsers.\r\nDo you wish to continue?";

// The characters a list kind allows (1 to 5, 18, 23); "" for kinds without a list.
std::string AllowedCharacters(int kind);

// Cleans `text` for the kind. True when the text is acceptable as it stands; false
// when characters were removed (the text is then the cleaned text) or, for a file
// name, when it was refused.
bool FilterFieldText(int kind, std::string& text, const AskAboutSpaces& ask = {});

// Room for new characters: the limit minus the text plus the selection it replaces.
int FieldRoom(const FieldTraits& field, int textLength, int selectionLength);

// A single-line field keeps what comes before the first CR or LF, as a native
// single-line field does; a multi-line field keeps everything.
std::string SingleLine(const FieldTraits& field, std::string_view text);

enum class TypedAction {
    Pass,  // let the character in (or, for a control character, let the field handle it)
    Beep,  // drop it and beep
};
TypedAction TypeCharacter(const FieldTraits& field, char ch, int textLength, int selectionLength,
                          const AskAboutSpaces& ask = {});

struct SetTextOutcome {
    std::string text;   // what the field shows
    bool beep = false;  // characters were removed
};
// Text set by the program (and by loading a record into the field). The length limit
// applies to the user's input only, as for a native field.
SetTextOutcome SetTextByProgram(const FieldTraits& field, std::string_view text, const AskAboutSpaces& ask = {});

enum class PasteMessage { None, AllIgnored, NoRoom, NotAllFitted };
struct PasteOutcome {
    std::string insert;  // replaces the selection (empty: nothing changes)
    bool beep = false;
    PasteMessage message = PasteMessage::None;
};
PasteOutcome Paste(const FieldTraits& field, std::string_view clipboard, int textLength, int selectionLength,
                   const AskAboutSpaces& ask = {});
// The information box's text for a paste message ("" for None).
const char* PasteMessageText(PasteMessage message);

// The exchange between a page's record field and its text field: loading shows the
// record's value as program-set text; saving takes the field's text unchanged.
std::string LoadFieldFromRecord(const FieldTraits& field, const std::string& recordValue);
void SaveFieldToRecord(const std::string& fieldText, std::string& recordValue);

}  // namespace kor::netwizard
