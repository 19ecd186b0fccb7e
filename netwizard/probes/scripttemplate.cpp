// Parsing test files at their variable markers and filling in the values.
#include "netwizard/probes/scripttemplate.h"

#include <algorithm>
#include <cstring>

#include "netwizard/probes/scriptvariables.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

// Lower-case letters end a name, so "NETQUOTEVAR:Host" reads as name "H" with literal "ost".
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

constexpr size_t kMaxReserve = 100000;

}  // namespace

// "x='NETQUOTEVAR:HOST';" gives head "x='" and one reference, name "HOST" and literal "';". Text
// without a marker becomes the whole head with no references.
ScriptTemplate ScriptTemplate::Parse(const std::string& text) {
    ScriptTemplate t;
    const size_t markerLength = std::strlen(kVariableMarker);
    size_t at = text.find(kVariableMarker);
    t.m_head = text.substr(0, at);
    while (at != std::string::npos) {
        size_t name = at + markerLength;
        size_t end = name;
        // A name never reaches into the next marker: the marker's own letters
        // ("NETQUOTEVAR") would otherwise continue it.
        const size_t next = text.find(kVariableMarker, name);
        const size_t limit = next == std::string::npos ? text.size() : next;
        while (end < limit && IsNameChar(text[end])) ++end;
        // The literal runs from the end of the name to the next marker, or to the end of the text
        // for the last reference.
        Reference r{text.substr(name, end - name), text.substr(end, limit - end)};
        t.m_references.push_back(std::move(r));
        at = next;
    }
    return t;
}

// "it's" becomes "it\'s", and "a\b" becomes "a\\b".
std::string EscapePerlLiteral(const std::string& value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

Result<std::string> FillScriptTemplate(const std::string& text, ScriptVariables& variables) {
    const ScriptTemplate t = ScriptTemplate::Parse(text);
    std::string out = t.head();
    // Reserves as if every reference took the longest value, capped at kMaxReserve.
    const size_t want = text.size() + t.references().size() * variables.LongestValueLength();
    out.reserve(std::min(want, kMaxReserve));
    for (const ScriptTemplate::Reference& r : t.references()) {
        std::string value;
        // Hidden is read before Lookup, because Lookup leaves value untouched for a hidden entry.
        // Such a reference then adds only its literal, though the use is still counted.
        const bool hidden = variables.Find(r.name, 0) && variables.Find(r.name, 0)->hidden;
        if (variables.Lookup(r.name, 0, value)) {
            if (!hidden) {
                // Only inserted values are checked; the template's own CR LF pairs pass and are
                // converted below.
                if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                    return Error{"The value of " + r.name + " holds a line break or a NUL character.", 0};
                out += EscapePerlLiteral(value);
            }
        } else {
            // An unknown name is written back with its marker, so the reference survives unchanged
            // in the server copy.
            out += kVariableMarker;
            out += r.name;
        }
        out += r.literal;
    }
    // Runs after filling; inserted values cannot contain CR, so only the template's line ends are
    // changed.
    out = str::ReplaceAll(std::move(out), "\r\n", "\n");
    out.shrink_to_fit();
    return out;
}

}  // namespace kor::netwizard
