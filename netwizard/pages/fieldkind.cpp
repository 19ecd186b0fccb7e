// Field-kind decisions of the wizard's validating text fields (see fieldkind.h).
#include "netwizard/pages/fieldkind.h"

#include <algorithm>

#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

namespace {

// These kinds go straight to CNetworkUtils::FilterCharacters with the same number. Kind 7 is
// handled by FilterFieldText with filter 6.
bool IsFilterKind(int kind) {
    return kind == 6 || (kind >= 8 && kind <= 17) || (kind >= 19 && kind <= 21);
}

// Keeps the allowed characters; true when there was nothing to remove.
bool KeepAllowed(std::string_view allowed, std::string& text) {
    // Example with digits allowed: "12a3" becomes "123" and the result is false.
    std::string kept;
    for (char c : text)
        if (allowed.find(c) != std::string_view::npos) kept += c;
    const bool unchanged = kept.size() == text.size();
    text = std::move(kept);
    return unchanged;
}

// The question is asked only when the text holds a blank and a function was given. A refusal
// returns false and leaves the text untouched. After filter 8, a "#" or "'" still makes the name
// unacceptable, but it stays in the text.
bool FilterFileName(std::string& text, const AskAboutSpaces& ask) {
    if (ask && text.find(' ') != std::string::npos && !ask()) return false;
    const bool changed = CNetworkUtils::FilterCharacters(8, text);
    return !changed && text.find('#') == std::string::npos && text.find('\'') == std::string::npos;
}

// A server field takes an address in the form people copy it: "smtp://mail.example.com:587/"
// stands for the server "mail.example.com:587", and in a field for the name alone
// (the port has a field of its own) "proxy.example.com:3128" for "proxy.example.com".
// So the field never shows a text pieced together from what was left after
// filtering. True when something was taken away.
bool TakeServerPart(int kind, std::string& text) {
    std::string part = text;
    if (const size_t scheme = part.find("://"); scheme != std::string::npos) {
        part.erase(0, scheme + 3);
        part.resize(std::min(part.size(), part.find('/')));
        if (const size_t at = part.rfind('@'); at != std::string::npos) part.erase(0, at + 1);  // user@
    }
    const size_t colon = part.rfind(':');
    if (kind == kFieldHostName && colon != std::string::npos && colon > 0 && colon + 1 < part.size() &&
        part.find_first_not_of("0123456789", colon + 1) == std::string::npos)
        part.resize(colon);
    const bool changed = part != text;
    text = std::move(part);
    return changed;
}

}  // namespace

std::string AllowedCharacters(int kind) {
    switch (kind) {
    case kFieldDigits: return "0123456789";
    case kFieldDecimal: return "-.0123456789";
    case kFieldInteger: return "-0123456789";
    case kFieldNumberExpr: return "+-.0123456789%";
    case kFieldDigitList: return " *0123456789";
    case kFieldHostName: return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.";
    case kFieldHostAndPort: return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.:";
    default: return {};
    }
}

// For the host kinds the server part is taken first, then KeepAllowed always runs, being the left
// operand. "proxy.example.com:3128" in a kFieldHostName field becomes "proxy.example.com" and
// returns false, so the user hears a beep.
bool FilterFieldText(int kind, std::string& text, const AskAboutSpaces& ask) {
    if (kind == kFieldFileName) return FilterFileName(text, ask);
    if (kind == 7) return !CNetworkUtils::FilterCharacters(6, text);
    if (IsFilterKind(kind)) return !CNetworkUtils::FilterCharacters(kind, text);
    const std::string allowed = AllowedCharacters(kind);
    if (allowed.empty()) return true;  // kind 0 and unknown kinds: no restriction
    const bool cut = (kind == kFieldHostName || kind == kFieldHostAndPort) && TakeServerPart(kind, text);
    return KeepAllowed(allowed, text) && !cut;
}

// The sum is computed in long long, so a limit near int's maximum plus a selection cannot
// overflow. It is then clamped to 0..kDefaultFieldLimit. Example: maxLength 5, text 5, selection 2
// gives room 2.
int FieldRoom(const FieldTraits& field, int textLength, int selectionLength) {
    const long long limit = field.maxLength > 0 ? field.maxLength : kDefaultFieldLimit;
    const long long room = limit - textLength + selectionLength;
    return room < 0 ? 0 : static_cast<int>(room > kDefaultFieldLimit ? kDefaultFieldLimit : room);
}

std::string SingleLine(const FieldTraits& field, std::string_view text) {
    if (field.multiLine) return std::string(text);
    // With no CR or LF, find_first_of returns npos and substr keeps the whole text: "ab\r\ncd"
    // gives "ab".
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

TypedAction TypeCharacter(const FieldTraits& field, char ch, int textLength, int selectionLength,
                          const AskAboutSpaces& ask) {
    // Each typed character is filtered on its own. A lone ":" in a kFieldHostName field is not cut
    // as a port (colon at 0) but is removed by the list, so it beeps. A blank in a file-name field
    // asks each time it is typed.
    if (static_cast<unsigned char>(ch) < 32) return TypedAction::Pass;  // controls, backspace
    std::string one(1, ch);
    if (!FilterFieldText(field.kind, one, ask)) return TypedAction::Beep;
    return FieldRoom(field, textLength, selectionLength) > 0 ? TypedAction::Pass : TypedAction::Beep;
}

SetTextOutcome SetTextByProgram(const FieldTraits& field, std::string_view text, const AskAboutSpaces& ask) {
    SetTextOutcome outcome;
    outcome.text = SingleLine(field, text);
    // No length limit is applied here, only the filter.
    outcome.beep = !FilterFieldText(field.kind, outcome.text, ask);
    return outcome;
}

PasteOutcome Paste(const FieldTraits& field, std::string_view clipboard, int textLength, int selectionLength,
                   const AskAboutSpaces& ask) {
    PasteOutcome outcome;
    std::string text = SingleLine(field, clipboard);
    // If filtering empties the text, the message says that all of it was ignored and nothing is
    // inserted. If some is left, the user hears a beep and the rest is still pasted.
    if (!FilterFieldText(field.kind, text, ask)) {
        if (text.empty())
            outcome.message = PasteMessage::AllIgnored;
        else
            outcome.beep = true;
    }
    if (text.empty()) return outcome;
    const int room = FieldRoom(field, textLength, selectionLength);
    // Example: room 3 and cleaned text "abcdef" insert "abc" with NotAllFitted. With room 0
    // nothing is inserted and the message is NoRoom.
    if (room > 0) outcome.insert = text.substr(0, static_cast<size_t>(room));
    if (room == 0)
        outcome.message = PasteMessage::NoRoom;
    else if (static_cast<size_t>(room) < text.size())
        outcome.message = PasteMessage::NotAllFitted;
    return outcome;
}

const char* PasteMessageText(PasteMessage message) {
    switch (message) {
    case PasteMessage::AllIgnored:
        return "All of the text that you pasted was ignored because\nthe characters were not allowed in the field.";
    case PasteMessage::NoRoom:
        return "The field can only store a limited amount of information.\nIt is now full. There was not enough "
               "room for all the\ninformation you pasted into this field.";
    case PasteMessage::NotAllFitted:
        return "The field can only store a limited amount of information.\nIt is now full. There was not enough "
               "room for some of the\ninformation you pasted into this field.";
    case PasteMessage::None: break;
    }
    return "";
}

std::string LoadFieldFromRecord(const FieldTraits& field, const std::string& recordValue) {
    // No ask function is passed, so loading a file name with blanks never asks.
    return SetTextByProgram(field, recordValue).text;
}

void SaveFieldToRecord(const std::string& fieldText, std::string& recordValue) {
    recordValue = fieldText;
}

}  // namespace kor::netwizard
