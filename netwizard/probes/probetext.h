// Small helpers the probes share: the wizard's message boxes, cancel checks and
// text trimming as the answers are read.
#pragma once

#include <string>
#include <string_view>

#include "platform/uiport.h"

namespace kor::netwizard::probes {

// The caption of every box the probes show.
inline constexpr const char* kCaption = "Network Wizard";

// A null progress window is never cancelled.
inline bool Cancelled(ui::ProgressWindow* progress) { return progress && progress->IsCancelled(); }

// Shows `text` as plain text (warning icon, OK) unless quiet.
void Show(bool quiet, const std::string& text);
// Shows `text` with an error icon, also in quiet calls.
void ShowError(const std::string& text);

// Leading blanks and tabs removed (never line ends).
std::string_view SkipBlanks(std::string_view text);
// Trailing white space (blanks, tabs, CR, LF, VT, FF) removed.
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);

// Splits at LF; a last line without LF counts; a CR before each LF is kept.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        size_t lf = text.find('\n');
        f(text.substr(0, lf));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
}

// The integer at the start of text: white space skipped, an optional sign, decimal
// digits up to the first other character; 0 without digits. Saturates at the int
// limits.
int LeadingInteger(std::string_view text);
// The decimal number at the start of text (white space skipped, sign, digits,
// decimal point, exponent), read in the C locale whatever the process locale; 0
// without a number.
double LeadingNumber(std::string_view text);
// "%f" of the C library in the C locale: six decimals, "." as the decimal point.
std::string FormatFixed6(double value);

}  // namespace kor::netwizard::probes
