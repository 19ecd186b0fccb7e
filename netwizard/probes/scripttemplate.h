// A test file's text split at its variable markers, and the filling that turns it
// into the server copy.
//
// Every test file refers to a variable as "NETQUOTEVAR:" and the upper-case name,
// and stands each reference inside a single-quoted Perl literal. The filling
// escapes "\" and "'" in every value, so a value arrives in Perl as the same
// string whatever it holds, and refuses a value with CR, LF or NUL, which could
// end the line the literal stands on.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace kor::netwizard {

class ScriptVariables;

inline constexpr const char* kVariableMarker = "NETQUOTEVAR:";

class ScriptTemplate {
public:
    struct Reference {
        std::string name;     // "A"-"Z", "0"-"9", "_"; may be empty
        std::string literal;  // the text up to the next marker (or the end)
    };

    // The text before the first marker is the head; each marker starts a
    // reference whose name is the longest run of name characters after it.
    static ScriptTemplate Parse(const std::string& text);

    const std::string& head() const { return m_head; }
    const std::vector<Reference>& references() const { return m_references; }

private:
    std::string m_head;
    std::vector<Reference> m_references;
};

// "\" and "'" preceded by a backslash: the text of a single-quoted Perl literal
// that reads back as value.
std::string EscapePerlLiteral(const std::string& value);

// The server copy of a test file: each reference whose name is set (kind 0) becomes
// its escaped value (nothing for a hidden entry); an unknown name stays as
// "NETQUOTEVAR:" and the name. CR LF in the result becomes LF. Fails, naming the
// variable, when a value to be inserted holds CR, LF or NUL.
Result<std::string> FillScriptTemplate(const std::string& text, ScriptVariables& variables);

}  // namespace kor::netwizard
