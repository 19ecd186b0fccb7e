// The unattended actions' syntax.
#include "netwizard/frame/wizardactions.h"

namespace kor::netwizard {

namespace {

// Splits at commas that are not escaped, and resolves the escapes.
std::vector<std::string> SplitActions(std::string_view text) {
    // Starts with one empty word, so text without commas yields one word and a trailing comma
    // yields an empty last word, which the parser rejects. Example: "type:a\,b=c,next" gives
    // "type:a,b=c" and "next". A backslash before any other character is kept as it is.
    std::vector<std::string> words(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
            words.back() += text[++i];
        } else if (c == ',') {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    return words;
}

}  // namespace

Result<std::vector<WizardAction>> ParseWizardActions(std::string_view text) {
    std::vector<WizardAction> actions;
    // Without this check an empty text would split into one empty word and fail.
    if (text.empty()) return actions;
    for (const std::string& word : SplitActions(text)) {
        WizardAction action;
        action.spelling = word;
        const size_t colon = word.find(':');
        const std::string verb = word.substr(0, colon);
        const std::string rest = colon == std::string::npos ? std::string() : word.substr(colon + 1);
        using K = WizardAction::Kind;
        static const struct { const char* word; K kind; bool field; } kVerbs[] = {
            {"next", K::Next, false}, {"back", K::Back, false}, {"finish", K::Finish, false},
            {"cancel", K::Cancel, false}, {"type", K::Type, true}, {"tick", K::Tick, true},
            {"untick", K::Untick, true}, {"choose", K::Choose, true},
        };
        bool known = false;
        for (const auto& v : kVerbs) {
            // Both the verb and whether a colon is present must match, so "next:x" and a bare
            // "tick" are both rejected.
            if (verb != v.word || (colon != std::string::npos) != v.field) continue;
            known = true;
            action.kind = v.kind;
        }
        if (known && action.kind == K::Type) {
            const size_t eq = rest.find('=');
            // The '=' must come after at least one field character: "type:=x" fails. "type:name="
            // types an empty text. Later '=' signs belong to the text.
            known = eq != std::string::npos && eq > 0;
            if (known) {
                action.field = rest.substr(0, eq);
                action.text = rest.substr(eq + 1);
            }
        } else if (known && colon != std::string::npos) {
            action.field = rest;
            // The other field verbs need a non-empty field.
            known = !rest.empty();
        }
        // Parsing stops at the first bad action, and no actions are returned.
        if (!known)
            return Error{"'" + word + "' is not an action (next, back, finish, cancel, type:FIELD=TEXT, "
                         "tick:FIELD, untick:FIELD, choose:FIELD)"};
        actions.push_back(std::move(action));
    }
    return actions;
}

}  // namespace kor::netwizard
