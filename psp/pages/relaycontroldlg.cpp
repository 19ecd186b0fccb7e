// Dialog 201 and the relay page's resizing of the host window.
#include "psp/pages/relaycontroldlg.h"

#include <QGuiApplication>
#include <QScreen>

namespace kor::psp::views {

namespace {
// The group passed to Arrange as the one that takes the page's spare height, with 1-pixel row
// spacing.
constexpr int kPspSettingsGroup = 212;
// The first ADF edit: its size hint gives the row height h that GrowForRows grows by, and h is 0
// if the page has no such control.
constexpr int kFirstAdfEdit = 223;
// Ids that the host's OK and Cancel buttons and its note carry in kControlIdProperty, as
// HostWindow in the tests sets them.
constexpr int kHostOk = 1, kHostCancel = 2, kHostNote = 2684;

// Searches only the direct children of `parent` and returns the first one whose id matches. A
// widget without the property reads as 0, so asking for id 0 would match any such widget.
QWidget* ChildWithId(QWidget* parent, int id) {
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->property(kControlIdProperty).toInt() == id) return w;
    return nullptr;
}

// Centres `host` on whatever frames it. A top-level window with a parent uses its owner's frame, a
// child widget uses its parent's local rectangle, and an ownerless window uses its screen's
// available area. For example, an owner frame of 1000x800 at (0,0) has centre (499,399), and a
// 502x460 host has centre (250,229), so the host moves to (249,170). An invalid area leaves the
// host where it is.
void CentreOnOwner(QWidget* host) {
    QRect area;
    if (QWidget* owner = host->isWindow() ? host->parentWidget() : nullptr) area = owner->frameGeometry();
    else if (!host->isWindow()) area = host->parentWidget()->rect();
    else if (QScreen* screen = host->screen()) area = screen->availableGeometry();
    if (area.isValid()) host->move(area.center() - host->rect().center());
}
}  // namespace

// Row spacing of 1 pairs with GrowForRows, which adds h + 1 pixels to the site for each row.
CRelayControlDlg::CRelayControlDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent)
    : CPageDlg(tmpl, events, parent) {
    // Each ADF row takes the edit's height and one pixel.
    Arrange(kPspSettingsGroup, 1);
}

// Walks up from the page: its parent is the control's window, that window's parent is the site,
// and the site's parent is the host window. If the site has no parent, the site is grown as the
// host too. Example: 6 rows with h = 20 make the host 120 pixels taller and the site 7 x 21 = 147
// pixels taller.
void CRelayControlDlg::GrowForRows(int count) {
    QWidget* control = parentWidget();                       // the control's window
    QWidget* site = control ? control->parentWidget() : nullptr;  // its rectangle in the host
    if (!site) return;
    QWidget* host = site->parentWidget() ? site->parentWidget() : site;
    QWidget* edit = Control(kFirstAdfEdit);
    const int h = edit ? edit->sizeHint().height() : 0;
    host->resize(host->width(), host->height() + count * h);
    site->resize(site->width(), site->height() + (count + 1) * (h + 1));
    // Runs after the resize because it places the buttons from the host's new height.
    MoveHostControls(host);
    // Runs last so the centring uses the host's final size.
    CentreOnOwner(host);
}

// Puts each button found at host height minus twice its own height. Example: a host 580 high with
// 30-pixel buttons puts them at y 520. The note then sits above the last button found: 520 - 10 -
// 18 = 492 for an 18-pixel note. If neither button exists, the note stays where it is.
void CRelayControlDlg::MoveHostControls(QWidget* host) {
    int buttonsTop = -1;
    for (int id : {kHostOk, kHostCancel}) {
        QWidget* button = ChildWithId(host, id);
        if (!button) continue;
        const int b = button->height();
        // Its bottom at the window's new bottom minus its own height.
        button->move(button->x(), host->height() - b - b);
        buttonsTop = button->y();
    }
    QWidget* note = ChildWithId(host, kHostNote);
    if (note && buttonsTop >= 0) note->move(note->x(), buttonsTop - 10 - note->height());
}

}  // namespace kor::psp::views
