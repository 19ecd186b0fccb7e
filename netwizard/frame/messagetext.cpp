// Message texts filled by replacement, and the wizard's message box.
#include "netwizard/frame/messagetext.h"

namespace kor::netwizard {

// `next` consumes the values in order. For "%d%% of %s" with {"5"}, the result is "5% of %s": the
// second placeholder has no value left.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size() + 64);
    auto next = values.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char spec = text[i + 1];
        if (spec == '%') {
            out += '%';
            ++i;
        } else if ((spec == 's' || spec == 'd' || spec == 'u') && next != values.end()) {
            out.append(next->data(), next->size());
            ++next;
            ++i;
        } else {
            // Only the "%" is copied here. The character after it is copied on the next pass, as
            // ordinary text.
            out += c;
        }
    }
    return out;
}

ui::Answer ShowWizardMessage(std::string_view text, ui::Icon icon, ui::Buttons buttons, int defaultButton) {
    return ui::Current().MessageBox(text, kWizardBoxCaption, buttons, icon, defaultButton);
}

}  // namespace kor::netwizard
