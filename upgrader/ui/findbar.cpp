// The find bar.
#include "upgrader/ui/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

namespace kor::upgrader::views {

// The target callback is kept rather than a control, so each search asks again which text control
// is active.
CFindBar::CFindBar(std::function<QTextEdit*()> target, QWidget* parent) : QWidget(parent), m_target(std::move(target)) {
    setObjectName(QStringLiteral("findbar"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->addWidget(new QLabel(QStringLiteral("Find:"), this));
    m_field = new QLineEdit(this);
    m_field->setClearButtonEnabled(true);
    lay->addWidget(m_field, 1);
    auto* next = new QToolButton(this);
    next->setText(QStringLiteral("Next"));
    next->setToolTip(QStringLiteral("Find next (F3)"));
    auto* previous = new QToolButton(this);
    previous->setText(QStringLiteral("Previous"));
    previous->setToolTip(QStringLiteral("Find previous (Shift+F3)"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Hide the find bar (Esc)"));
    m_result = new QLabel(this);
    lay->addWidget(next);
    lay->addWidget(previous);
    lay->addWidget(m_result);
    lay->addWidget(close);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(next, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(previous, &QToolButton::clicked, this, [this] { FindNext(true); });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    // The bar starts hidden; Open shows it.
    hide();
}

void CFindBar::Open() {
    // Only a selection within one paragraph is copied into the field, since QTextEdit marks line
    // breaks in selectedText with ParagraphSeparator; otherwise the field keeps its last text.
    if (QTextEdit* t = m_target(); t && t->textCursor().hasSelection() && !t->textCursor().selectedText().contains(QChar::ParagraphSeparator))
        m_field->setText(t->textCursor().selectedText());
    show();
    m_field->setFocus();
    // Selecting the whole field lets typing replace the previous search at once.
    m_field->selectAll();
}

bool CFindBar::FindNext(bool bBackward) {
    QTextEdit* t = m_target();
    // An empty field or no active control opens the bar instead of searching and reports not
    // found.
    if (m_field->text().isEmpty() || !t) {
        Open();
        return false;
    }
    const QTextDocument::FindFlags flags = bBackward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = t->find(m_field->text(), flags);
    if (!found) {
        // Round the end of the text.
        const QTextCursor keep = t->textCursor();
        t->moveCursor(bBackward ? QTextCursor::End : QTextCursor::Start);
        found = t->find(m_field->text(), flags);
        if (!found)
            t->setTextCursor(keep);
    }
    // The label clears on success and reports the failure otherwise.
    m_result->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}

void CFindBar::keyPressEvent(QKeyEvent* e) {
    // Escape hides the bar and hands focus back to the searched control; other keys go to
    // QWidget's own handling.
    if (e->key() == Qt::Key_Escape) {
        hide();
        if (QTextEdit* t = m_target())
            t->setFocus();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace kor::upgrader::views
