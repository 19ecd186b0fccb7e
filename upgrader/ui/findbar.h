// The review area's find bar: Ctrl+F shows it, Enter and F3 find the next place,
// Shift+F3 the previous one, Escape hides it. It searches the active view.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QTextEdit;

namespace kor::upgrader::views {

class CFindBar : public QWidget {
    Q_OBJECT
public:
    // `target` gives the text control to search at the time of searching.
    CFindBar(std::function<QTextEdit*()> target, QWidget* parent = nullptr);
    // Shows the bar with the selection (or the last text) and focuses it.
    void Open();
    // Finds the text again, after or before the caret, going round the end; false
    // when the text is nowhere (or empty: then the bar opens).
    bool FindNext(bool bBackward = false);
    QLineEdit* Field() const { return m_field; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<QTextEdit*()> m_target;
    QLineEdit* m_field;
    QLabel* m_result;
};

}  // namespace kor::upgrader::views
