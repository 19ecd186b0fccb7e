// The configuration pages' windows: controls from the template, wiring to the logic.
#include "psp/pages/pagedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>

#include "psp/pages/currencywarningbox.h"
#include "psp/pages/pspconfigdlg.h"
#include "psp/pages/relaycontroldlg.h"
#include "psp/pages/versionbox.h"

namespace kor::psp::views {

namespace {
// Passes the explicit byte length, so the std::string is read as UTF-8 in full, embedded nulls
// included.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// The kinds that CreateControl gives a separate buddy label when the field has a label.
bool IsEdit(FieldKind k) {
    return k == FieldKind::Edit || k == FieldKind::ReadOnlyEdit || k == FieldKind::Password || k == FieldKind::MultiLine;
}
}  // namespace

// ---- CPageDlg ---------------------------------------------------------------------

CPageDlg::CPageDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent)
    : QWidget(parent), m_template(tmpl), m_events(events) {
    // The page carries the template's class name and dialog id like its controls carry theirs.
    setObjectName(Q(tmpl.className));
    setProperty(kControlIdProperty, tmpl.dialogId);
    // Controls exist from construction; Arrange places them later.
    CreateControls();
}

void CPageDlg::CreateControls() {
    // Groups first, so that each field finds the group box it sits in.
    for (const PageField& f : m_template.fields)
        if (f.kind == FieldKind::Group) m_controls[f.id] = CreateControl(f);
    // Every other field follows in template order. A repeated id replaces the earlier map entry.
    for (const PageField& f : m_template.fields)
        if (f.kind != FieldKind::Group) m_controls[f.id] = CreateControl(f);
}

// Any kind not named below falls to default and becomes a single-line edit, read-only or password
// by kind. Text signals from both edit kinds are dropped while m_bFilling is set, so SetText's own
// changes never reach OnTextChanged.
QWidget* CPageDlg::CreateControl(const PageField& f) {
    const int id = f.id;
    QWidget* w = nullptr;
    switch (f.kind) {
    case FieldKind::Group: w = new QGroupBox(Q(f.label), this); break;
    case FieldKind::Label: w = new QLabel(Q(f.label), this); break;
    case FieldKind::CheckBox: w = new QCheckBox(Q(f.label), this); break;
    case FieldKind::Radio: {
        auto* radio = new QRadioButton(Q(f.label), this);
        // A click counts even on the radio that was selected already.
        connect(radio, &QRadioButton::clicked, this, [this, id] { m_events.OnRadioClicked(id); });
        w = radio;
        break;
    }
    case FieldKind::MultiLine: {
        auto* edit = new QPlainTextEdit(this);
        // QPlainTextEdit::textChanged carries no text, so the lambda captures the edit and reads
        // it back.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
            if (!m_bFilling) m_events.OnTextChanged(id, U(edit->toPlainText()));
        });
        w = edit;
        break;
    }
    default: {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(f.kind == FieldKind::ReadOnlyEdit);
        if (f.kind == FieldKind::Password) edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textChanged, this, [this, id](const QString& text) {
            if (!m_bFilling) m_events.OnTextChanged(id, U(text));
        });
        w = edit;
        break;
    }
    }
    // FocusedId later reads this id property back, and Control and AddRow find the widget through
    // m_controls.
    w->setObjectName(Q(f.name));
    w->setProperty(kControlIdProperty, id);
    // The label goes into m_controls only when the field has a labelId of its own. Otherwise it is
    // reached only through LabelOf, and SetVisible moves it with the edit.
    if (IsEdit(f.kind) && !f.label.empty()) {
        auto* label = new QLabel(Q(f.label), this);
        label->setBuddy(w);
        label->setObjectName(Q(f.name + "Label"));
        if (f.labelId) {
            label->setProperty(kControlIdProperty, f.labelId);
            m_controls[f.labelId] = label;
        }
        m_labels[id] = label;
        if (f.hidden) label->hide();
    }
    if (f.hidden) w->hide();
    return w;
}

// Null for an id the template lacks; every setter below then does nothing.
QWidget* CPageDlg::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QLabel* CPageDlg::LabelOf(int editId) const {
    auto it = m_labels.find(editId);
    return it == m_labels.end() ? nullptr : it->second;
}

// m_bFilling is raised around the change so the signals it fires are not reported as user edits. A
// widget that is none of the three kinds below is left untouched.
void CPageDlg::SetText(int id, const std::string& text) {
    QWidget* w = Control(id);
    if (!w) return;  // a value the template has no control for
    m_bFilling = true;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A stored value longer than the edit's limit is shown whole, never cut.
        const QString q = Q(text);
        if (edit->maxLength() < q.size()) edit->setMaxLength(static_cast<int>(q.size()));
        edit->setText(q);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
        multi->setPlainText(Q(text));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(Q(text));
    }
    m_bFilling = false;
}

// Only check boxes and radios are QAbstractButtons here; group boxes and labels make this a no-op.
void CPageDlg::SetChecked(int id, bool on) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (!button) return;
    m_bFilling = true;
    if (auto* radio = qobject_cast<QRadioButton*>(button); radio && !on) {
        // Auto-exclusive radios refuse to clear the selected one; the logic clears it
        // only while it selects the other of the pair.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        // Exclusivity comes back at once, so the user's clicks stay exclusive.
        radio->setAutoExclusive(true);
    } else {
        button->setChecked(on);
    }
    m_bFilling = false;
}

// A label with its own id has the property set and is left to its own SetVisible call.
void CPageDlg::SetVisible(int id, bool visible) {
    if (QWidget* w = Control(id)) w->setVisible(visible);
    // An edit's label without an id of its own comes and goes with the edit.
    if (QLabel* label = LabelOf(id); label && label->property(kControlIdProperty).isNull()) label->setVisible(visible);
}

// An edit holding 14 characters given a limit of 10 gets 14, so nothing is cut.
void CPageDlg::SetLimit(int id, int characters) {
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    if (!edit) return;
    // Like an edit control's limit: it stops typing, it never cuts what is there.
    edit->setMaxLength(std::max(characters, static_cast<int>(edit->text().size())));
}

void CPageDlg::SetPasswordMode(int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setEchoMode(QLineEdit::Password);
}

void CPageDlg::SetFocusTo(int id) {
    if (QWidget* w = Control(id)) w->setFocus(Qt::OtherFocusReason);
}

// findChildren searches recursively, so controls inside group boxes are switched too.
void CPageDlg::EnableChildren(bool enable) {
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(enable);
}

// showText returns no handle, so the loop finds Qt's popup among the top-level widgets by its
// class name.
void CPageDlg::ShowHelp(const std::string& text) {
    QWhatsThis::showText(QCursor::pos(), Q(text), this);
    // The popup is Qt's own; it takes the pale yellow of a help popup and names its
    // text for assistive tools.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->inherits("QWhatsThat")) continue;
        QPalette palette = w->palette();
        palette.setColor(QPalette::ToolTipBase, QColor::fromRgb(kHelpBackground));
        palette.setColor(QPalette::ToolTipText, QApplication::palette().color(QPalette::WindowText));
        w->setPalette(palette);
        w->setObjectName("HelpPopup");
        w->setAccessibleName(Q(text));
    }
}

// Only a bare F1 is taken; F1 with modifiers and every other key go to QWidget's default handling.
void CPageDlg::keyPressEvent(QKeyEvent* event) {
    // F1 reaches the page from whichever of its controls has the focus.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        m_events.OnHelp(FocusedId());
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPageDlg::mousePressEvent(QMouseEvent* event) {
    // Labels and group boxes pass their clicks on to the page, as static controls do.
    if (event->button() == Qt::RightButton) {
        event->accept();
        m_events.OnVersionRequest();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Walks up from the window's focus widget toward the page and returns the first id found on a
// widget inside the page. It returns 0 when focus lies outside the page or no widget on the way
// carries an id; the page's own id is never returned.
int CPageDlg::FocusedId() const {
    for (QWidget* w = window()->focusWidget(); w && w != this; w = w->parentWidget()) {
        const QVariant id = w->property(kControlIdProperty);
        if (id.isValid() && isAncestorOf(w)) return id.toInt();
    }
    return 0;
}

// True only when the group has at least one member and every member is a radio, so an empty group
// is false.
bool CPageDlg::IsRadioGroup(int groupId) const {
    bool any = false;
    for (const PageField& f : m_template.fields) {
        if (f.group != groupId || f.kind == FieldKind::Group) continue;
        if (f.kind != FieldKind::Radio) return false;
        any = true;
    }
    return any;
}

// Only top-level fields (group 0) are walked; BuildGroup adds the members. Consecutive ungrouped
// fields share one two-column grid, and consecutive radio-only groups share one row. Any other
// group takes its own line and ends both runs. stretchGroup gets stretch 1 and stretchSpacing.
void CPageDlg::Arrange(int stretchGroup, int stretchSpacing) {
    auto* main = new QVBoxLayout(this);
    QGridLayout* rows = nullptr;     // the current run of ungrouped fields
    QHBoxLayout* radios = nullptr;   // the current run of radio groups
    for (const PageField& f : m_template.fields) {
        if (f.group != 0) continue;
        if (f.kind != FieldKind::Group) {
            radios = nullptr;
            if (!rows) {
                rows = new QGridLayout;
                rows->setColumnStretch(1, 1);
                main->addLayout(rows);
            }
            AddRow(rows, f.id);
            continue;
        }
        rows = nullptr;
        // -1 tells BuildGroup to keep the default vertical spacing.
        QGroupBox* box = BuildGroup(f.id, f.id == stretchGroup ? stretchSpacing : -1);
        if (IsRadioGroup(f.id)) {
            if (!radios) {
                radios = new QHBoxLayout;
                main->addLayout(radios);
            }
            radios->addWidget(box);
            continue;
        }
        radios = nullptr;
        main->addWidget(box, f.id == stretchGroup ? 1 : 0);
    }
    // With no stretch group, a trailing stretch keeps everything at the top.
    if (!stretchGroup) main->addStretch(1);
}

// Returns null when the id is not a group box.
QGroupBox* CPageDlg::BuildGroup(int groupId, int verticalSpacing) {
    auto* box = qobject_cast<QGroupBox*>(Control(groupId));
    if (!box) return nullptr;
    auto* grid = new QGridLayout(box);
    if (verticalSpacing >= 0) grid->setVerticalSpacing(verticalSpacing);
    grid->setColumnStretch(1, 1);
    for (const PageField& f : m_template.fields)
        if (f.group == groupId && f.kind != FieldKind::Group) AddRow(grid, f.id);
    grid->setRowStretch(grid->rowCount(), 1);  // rows keep together at the top
    return box;
}

// Appends below the existing rows. A labelled edit puts its label in column 0 and the edit in the
// stretching column 1; any other control spans both columns.
void CPageDlg::AddRow(QGridLayout* grid, int id) {
    QWidget* w = Control(id);
    if (!w) return;
    const int row = grid->rowCount();
    if (QLabel* label = LabelOf(id)) {
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
    } else {
        grid->addWidget(w, row, 0, 1, 2);
    }
}

// ---- ControlWindow ------------------------------------------------------------------

ControlWindow::ControlWindow(QWidget* site) : QWidget(site) {
    // The window is a plain child of the site, outside any layout, so it fills the site here and
    // follows the site's resizes through the event filter.
    setObjectName("ControlWindow");
    setGeometry(site->rect());
    site->installEventFilter(this);
}

// No margins, so the page covers the site's whole area.
void ControlWindow::SetPage(CPageDlg* page) {
    m_page = page;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

bool ControlWindow::eventFilter(QObject* watched, QEvent* event) {
    // Returns the base result, so the resize still reaches the site.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// ---- the PageWindow the module holds -------------------------------------------------

namespace {
// Gives the module a PageWindow. m_window is a QPointer, which turns null if Qt deletes the window
// along with its site, so every call goes through Page() and does nothing once the window is gone.
class PageHandle final : public PageWindow {
public:
    explicit PageHandle(ControlWindow* window) : m_window(window) {}
    ~PageHandle() override { delete m_window.data(); }  // already gone when the host went first

    void SetText(int id, const std::string& text) override { if (auto* p = Page()) p->SetText(id, text); }
    void SetChecked(int id, bool on) override { if (auto* p = Page()) p->SetChecked(id, on); }
    void SetVisible(int id, bool visible) override { if (auto* p = Page()) p->SetVisible(id, visible); }
    void SetLimit(int id, int characters) override { if (auto* p = Page()) p->SetLimit(id, characters); }
    void SetPasswordMode(int id) override { if (auto* p = Page()) p->SetPasswordMode(id); }
    void SetFocusTo(int id) override { if (auto* p = Page()) p->SetFocusTo(id); }
    // Sets both the window and each of the page's descendants.
    void EnableAll(bool enable) override {
        if (!m_window) return;
        m_window->setEnabled(enable);
        if (auto* p = Page()) p->EnableChildren(enable);
    }
    void ShowHelp(const std::string& text) override { if (auto* p = Page()) p->ShowHelp(text); }
    // Both boxes are modal; exec blocks until they close. The parent is null once the window is
    // gone.
    void ShowVersionBox(int dialogId, int staticId, const std::string& text) override {
        CVersionBox box(dialogId, staticId, Q(text), Page());
        box.exec();
    }
    void ShowCurrencyWarning(const std::string& caption, const std::string& text, const std::string& button) override {
        CCurrencyWarningBox box(Q(caption), Q(text), Q(button), Page());
        box.exec();
    }
    void GrowForRows(int count) override { if (auto* p = Page()) p->GrowForRows(count); }

private:
    CPageDlg* Page() const { return m_window ? m_window->Page() : nullptr; }
    QPointer<ControlWindow> m_window;
};
}  // namespace

// A template with dialog id 201 gets a CRelayControlDlg, and any other gets a CPspConfigDlg.
std::unique_ptr<PageWindow> CreatePageWindow(QWidget* site, const PageTemplate& tmpl, PageEvents& events) {
    auto* window = new ControlWindow(site);  // owned by the site until the handle deletes it
    CPageDlg* page = nullptr;
    if (tmpl.dialogId == 201) page = new CRelayControlDlg(tmpl, events, window);
    else page = new CPspConfigDlg(tmpl, events, window);
    window->SetPage(page);
    // A child created after its parent is shown stays hidden until it is shown itself.
    window->show();
    return std::make_unique<PageHandle>(window);
}

}  // namespace kor::psp::views
