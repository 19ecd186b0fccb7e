// The logic every configuration page shares: the page's values, the dirty flag, the
// user's edits and clicks, the help popup and the version box. No toolkit: the page's
// window (PageWindow) is driven through its interface, and tests can drive the logic
// without one.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/uiport.h"
#include "psp/common/pagewindow.h"
#include "psp/common/textwidth.h"

namespace kor::psp {

// Which page a module shows and the texts that differ between modules.
enum class PageKind { Signed, AuthGateway, Generic, CashPay, Relay };

struct PageTexts {
    std::string caption;         // caption of the module's plain message boxes
    std::string helpText;        // the F1 text popup
    bool contextHelp = false;    // F1 looks the focused control up among helpTopics instead
    std::map<int, std::string> helpTopics;  // context number (control id + 0x80CA0000) -> text
    std::string versionTitle;    // first line of the version box
    int versionDialog = 203;
    int versionStatic = 272;
};

PageTexts PageTextsFor(PageKind kind, const std::string& caption);

// The provider URL test of validation: at least 10 characters, "http" in any case at
// the start and "://" inside.
bool IsValidProviderUrl(const std::string& url);

// The host's version as the host records it (its uninstall entry's DisplayVersion);
// empty when the host has recorded none.
std::string HostVersion();

// The version box text: title line, CR LF, "Version: " and the host's version.
std::string VersionBoxText(const PageTexts& texts, const std::string& hostVersion);

class ConfigPage : public PageEvents {
public:
    ConfigPage(PageTemplate tmpl, PageTexts texts);
    ~ConfigPage() override;

    const PageTemplate& Template() const { return m_template; }
    const PageTexts& Texts() const { return m_texts; }

    // Shows the record in `window` (the window lives at least as long as the page
    // uses it; Detach ends that).
    void Open(PageWindow& window);
    void Detach() { m_pWindow = nullptr; }

    // Checks the page and, when bSave is TRUE and everything is valid, stores it.
    // `beforeSave` is the module's own check, run after the page's checks and before
    // anything is stored. The first failure shows its message, focuses its field and
    // gives false; nothing is stored and the dirty flag stays as it was.
    virtual bool Validate(const std::string& siteDir, bool bSave, const std::function<bool()>& beforeSave) = 0;

    bool IsDirty() const { return m_bDirty; }
    void Enable(bool enable);

    // The page's values, as the controls show them (controls the template lacks keep
    // their values too).
    const std::string& Text(int id) const;
    bool Checked(int id) const;
    bool Visible(int id) const;
    // The control that validation last asked to focus (0: none yet).
    int LastFocus() const { return m_nLastFocus; }

    // The user's actions (PageEvents).
    void OnTextChanged(int id, const std::string& text) override;
    void OnRadioClicked(int id) override;
    void OnHelp(int focusedId) override;
    void OnVersionRequest() override;

protected:
    // Fills the controls from the record.
    virtual void OnOpen() = 0;

    // Program changes: value and window together, never dirty.
    void Fill(int id, const std::string& text);
    void Check(int id, bool on);
    void Show(int id, bool visible);
    void Limit(int id, int characters);
    void Focus(int id);
    // Selects `index` (0 or 1) of a radio pair.
    void SelectRadio(int first, int second, int index);
    // A plain message box with the module's caption.
    void Box(const std::string& text, ui::Icon icon) const;
    PageWindow* Window() const { return m_pWindow; }
    void MarkSaved() { m_bDirty = false; }
    const PageField* Field(int id) const;

private:
    PageTemplate m_template;
    PageTexts m_texts;
    PageWindow* m_pWindow = nullptr;
    std::map<int, std::string> m_text;
    std::map<int, bool> m_checked;
    std::map<int, bool> m_visible;
    bool m_bDirty = false;  // FALSE when the page opens; TRUE after the user's first change
    int m_nLastFocus = 0;
};

}  // namespace kor::psp
