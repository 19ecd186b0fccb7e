// The context help popup: a control's help text over the page, on a pale yellow
// background, closed by the next click or key.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;
class QLabel;

namespace kor::netwizard::views {

// Shows `text` at `globalPos` (replacing a popup still open) and returns it.
QLabel* ShowHelpPopup(const QString& text, const QPoint& globalPos, QWidget* parent);

// The popup now shown, or null.
QLabel* CurrentHelpPopup();

}  // namespace kor::netwizard::views
