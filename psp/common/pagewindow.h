// What passes between a configuration page's logic and its window. The logic (this
// library, no toolkit) decides values, visibility, limits, validation and saving; the
// window (the pages library, Qt) shows the controls and reports the user's actions.
// Both sides are built by the same compiler, so the interfaces use standard types.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kor::psp {

enum class FieldKind { Edit, ReadOnlyEdit, Password, MultiLine, CheckBox, Radio, Group, Label };

// One control of a dialog template. Ids are the dialog's control ids; controls the
// template gives no id get negative ids of our own.
struct PageField {
    int id = 0;
    std::string name;        // object name: how scripts, tests and the window address it
    std::string label;       // caption of a group, check box, radio or label; an edit's label text
    FieldKind kind = FieldKind::Edit;
    int group = 0;           // the group box it sits in, 0 for none
    bool hidden = false;     // present in the template without the visible style
    int labelId = 0;         // an edit's label control id, 0 when the label has none
};

// The controls of one dialog, in template order.
struct PageTemplate {
    int dialogId = 0;             // 202 (the shared page) or 201 (the relay page)
    std::string className;        // CPspConfigDlg or CRelayControlDlg
    std::vector<PageField> fields;
};

// What the logic asks of its window. Every call is safe after the window's widgets
// are gone (the host destroyed its own window first): it then does nothing.
class PageWindow {
public:
    virtual ~PageWindow() = default;
    // Program fills: they never count as the user's changes.
    virtual void SetText(int id, const std::string& text) = 0;
    virtual void SetChecked(int id, bool on) = 0;
    virtual void SetVisible(int id, bool visible) = 0;
    // Most characters the user may type into an edit.
    virtual void SetLimit(int id, int characters) = 0;
    // Shows an edit's text as a password from now on.
    virtual void SetPasswordMode(int id) = 0;
    virtual void SetFocusTo(int id) = 0;
    // Enables or disables the control's window and each child of the page.
    virtual void EnableAll(bool enable) = 0;
    // The help popup at the mouse position.
    virtual void ShowHelp(const std::string& text) = 0;
    // Modal boxes of the pages' own design (not plain message boxes).
    virtual void ShowVersionBox(int dialogId, int staticId, const std::string& text) = 0;
    virtual void ShowCurrencyWarning(const std::string& caption, const std::string& text, const std::string& button) = 0;
    // Relay page: grows the host window, the control and the settings group for
    // `count` ADF rows, moves the host's buttons, and centres the host window.
    virtual void GrowForRows(int count) = 0;
};

// What the window reports to the logic: the user's actions only.
class PageEvents {
public:
    virtual ~PageEvents() = default;
    virtual void OnTextChanged(int id, const std::string& text) = 0;
    virtual void OnRadioClicked(int id) = 0;
    virtual void OnHelp(int focusedId) = 0;   // F1; focusedId 0 when no control has the focus
    virtual void OnVersionRequest() = 0;      // right mouse button pressed on the page
};

}  // namespace kor::psp

// The pages library's entry points, looked up by name after loading it.
namespace kor::ui {
class Port;
}
extern "C" {
// Creates the control's window as a child of `parent` (a QWidget*) with the page of
// `tmpl` inside it; null when there is no application object or parent to show it in.
using KorPspCreatePageFn = kor::psp::PageWindow* (*)(void* parent, const kor::psp::PageTemplate* tmpl,
                                                      kor::psp::PageEvents* events);
// A ui port with the toolkit's message boxes, for the module's own boxes.
using KorPspCreateUiPortFn = kor::ui::Port* (*)();
}
