// The relay page's currency warning: a warning box whose text sits in a read-only
// rich-text area as narrow as the text allows. It has no system menu and ignores
// Escape: only Enter or its one button closes it.
#pragma once

#include <QDialog>

class QTextEdit;

namespace kor::psp::views {

class CCurrencyWarningBox final : public QDialog {
public:
    CCurrencyWarningBox(const QString& caption, const QString& text, const QString& button, QWidget* parent);

    // The text area's width for `text` in `font` on a screen `screenWidth` wide.
    static int TextWidth(const QString& text, const QFont& font, int screenWidth);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}  // Escape and the window manager's close do nothing

private:
    QTextEdit* m_text;
};

}  // namespace kor::psp::views
