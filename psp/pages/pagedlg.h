// The windows of the configuration pages: the control's window inside the host's,
// and the page in it, built from the page's template. The page only shows what its
// logic tells it and reports the user's edits, clicks, F1 and right clicks.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "psp/common/pagewindow.h"

class QGridLayout;
class QGroupBox;
class QLabel;

namespace kor::psp::views {

// The dynamic property that carries a widget's dialog control id (the host's
// buttons carry theirs the same way).
inline constexpr const char* kControlIdProperty = "controlId";

// Help popup background: pale yellow (red 255, green 255, blue 208).
inline constexpr unsigned kHelpBackground = 0xFFFFD0;

class CPageDlg : public QWidget {
public:
    CPageDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent);

    QWidget* Control(int id) const;
    // The label of an edit, with or without an id of its own; null for none.
    QLabel* LabelOf(int editId) const;

    // What the logic asks (see PageWindow).
    void SetText(int id, const std::string& text);
    void SetChecked(int id, bool on);
    void SetVisible(int id, bool visible);
    void SetLimit(int id, int characters);
    void SetPasswordMode(int id);
    void SetFocusTo(int id);
    void EnableChildren(bool enable);
    void ShowHelp(const std::string& text);
    virtual void GrowForRows(int) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    // Lays the controls out in template order: ungrouped fields as rows (label left,
    // edit right), each group as a box of such rows, neighbouring groups of radios side
    // by side. The group `stretchGroup` takes any height the page has to spare, and its
    // rows are `stretchSpacing` pixels apart (-1: the style's spacing).
    void Arrange(int stretchGroup = 0, int stretchSpacing = -1);

private:
    void CreateControls();
    QWidget* CreateControl(const PageField& f);
    int FocusedId() const;
    QGroupBox* BuildGroup(int groupId, int verticalSpacing);
    void AddRow(QGridLayout* grid, int id);
    bool IsRadioGroup(int groupId) const;

    PageTemplate m_template;
    PageEvents& m_events;
    std::map<int, QWidget*> m_controls;  // children of this page (Qt owns them)
    std::map<int, QLabel*> m_labels;     // edit id -> its label
    bool m_bFilling = false;             // a program fill is under way: not the user's change
};

// The control's window: a child of the host's window that it always fills, with the
// page inside it.
class ControlWindow : public QWidget {
public:
    explicit ControlWindow(QWidget* site);
    void SetPage(CPageDlg* page);
    CPageDlg* Page() const { return m_page; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CPageDlg> m_page;
};

// Creates the control's window in `site` with the page of `tmpl` (dialog 202 or 201).
std::unique_ptr<PageWindow> CreatePageWindow(QWidget* site, const PageTemplate& tmpl, PageEvents& events);

}  // namespace kor::psp::views
