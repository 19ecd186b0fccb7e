// The settings-file writer on any value: each line stays one line ending in CR LF,
// and Perl, reading the single-quoted literal, gets the value back exactly, with
// each line break (CR LF, CR or LF) as one space. Template lines never hold a line
// break either.
//
// Input: the value, then optionally NUL and a template text.
#include <string>
#include <string_view>

#include "fuzz/fuzzutil.h"
#include "psp/common/settingsfile.h"

using namespace kor::psp;

namespace {

// The value a Perl single-quoted literal stands for; false when an unescaped quote
// would end it early, or a lone backslash last would escape the closing quote.
bool PerlSingleQuoted(std::string_view inside, std::string& value) {
    value.clear();
    for (size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        if (c == '\'') return false;
        if (c == '\\' && i + 1 == inside.size()) return false;
        if (c == '\\' && (inside[i + 1] == '\\' || inside[i + 1] == '\'')) {
            value += inside[++i];
            continue;
        }
        value += c;
    }
    return true;
}

std::string LineBreaksAsSpaces(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = kor::fuzz::Split(data, size, '\0', 2);
    const std::string_view value = parts[0];

    const std::string line = StringLine("$sValue", value);
    const std::string head = "my $sValue = '", tail = "';\r\n";
    KOR_FUZZ_CHECK(line.rfind(head, 0) == 0 && line.size() >= head.size() + tail.size() &&
                       line.compare(line.size() - tail.size(), tail.size(), tail) == 0,
                   "a string line has its fixed frame");
    const std::string_view inside = std::string_view(line).substr(head.size(), line.size() - head.size() - tail.size());
    KOR_FUZZ_CHECK(inside.find_first_of("\r\n") == std::string_view::npos, "a settings line never breaks");
    std::string read;
    KOR_FUZZ_CHECK(PerlSingleQuoted(inside, read), "the literal ends where the line says");
    KOR_FUZZ_CHECK(read == LineBreaksAsSpaces(value), "Perl reads the value back");

    for (const std::string& t : TemplateLines(parts[1]))
        KOR_FUZZ_CHECK(t.find('\n') == std::string::npos, "a template line holds no line feed");
    return 0;
}
