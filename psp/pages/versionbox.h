// The version box a right click on a page opens: the module's title line and the
// host's version in one static text, and OK.
#pragma once

#include <QDialog>

namespace kor::psp::views {

class CVersionBox final : public QDialog {
public:
    // `text` as the logic builds it (CR LF between its lines).
    CVersionBox(int dialogId, int staticId, const QString& text, QWidget* parent);
};

}  // namespace kor::psp::views
