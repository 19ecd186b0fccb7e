// The entry points of the pages library, which the payment modules load when the
// host asks for a configuration page. Nothing else of it is visible.
#include <QApplication>

#include "platform/qt/qtuiport.h"
#include "psp/pages/pagedlg.h"

#define KOR_PAGES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
bool HaveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

KOR_PAGES_EXPORT kor::psp::PageWindow* KorPspCreatePage(void* parent, const kor::psp::PageTemplate* tmpl,
                                                        kor::psp::PageEvents* events) {
    if (!parent || !tmpl || !events || !HaveWidgetApplication()) return nullptr;
    try {
        return kor::psp::views::CreatePageWindow(static_cast<QWidget*>(parent), *tmpl, *events).release();
    } catch (...) {
        return nullptr;  // no exception crosses into the module
    }
}

KOR_PAGES_EXPORT kor::ui::Port* KorPspCreateUiPort() {
    if (!HaveWidgetApplication()) return nullptr;
    return new kor::ui::QtPort;
}
