// The probes' shared message and text helpers.
#include "netwizard/probes/probetext.h"

#include <charconv>
#include <climits>
#include <cstdio>

namespace kor::netwizard::probes {

namespace {
// Matches blank, tab, CR, LF, VT and FF by value, so the result never depends on the process
// locale; SkipBlanks uses only the first two of these.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

void Show(bool quiet, const std::string& text) {
    if (!quiet) ui::Current().MessageBox(text, kCaption, ui::Buttons::Ok, ui::Icon::Warning);
}

void ShowError(const std::string& text) {
    ui::Current().MessageBox(text, kCaption, ui::Buttons::Ok, ui::Icon::Error);
}

// Line ends are not skipped, so in ParseScriptAnswer an empty value stops at its own LF instead of
// taking the next line as its value.
std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    return TrimRight(text);
}

// Traces: "  -42abc" gives -42; "99999999999" stops growing once past INT_MAX+1 and returns
// INT_MAX; "-2147483648" keeps 2147483648, which negates to exactly INT_MIN.
int LeadingInteger(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // The bound INT_MAX+1 lets INT_MIN be read exactly, and stopping there keeps the long long
        // from overflowing however many digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double LeadingNumber(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars never looks at the locale; it takes no sign of its own here.
    double value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Text with no number, such as "abc" or a lone "-", gives 0, and so does a value out of
    // double's range.
    if (r.ec != std::errc()) return 0;
    return negative ? -value : value;
}

std::string FormatFixed6(double value) {
    // The fixed form of the largest double has 309 integer digits; with sign, point and six
    // decimals that is 317 characters, so 400 always suffices.
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buffer, r.ptr);
}

}  // namespace kor::netwizard::probes
