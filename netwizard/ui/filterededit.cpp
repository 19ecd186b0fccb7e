// The validating text field over the field-kind logic.
#include "netwizard/ui/filterededit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <climits>

#include "netwizard/frame/messagetext.h"
#include "netwizard/ui/qtext.h"

namespace kor::netwizard::views {

CFilteredEdit::CFilteredEdit(const FieldTraits& field, QWidget* parent) : QLineEdit(parent), m_field(field) {
    // The limit applies to what the user enters (checked here), never to text set by
    // the program, which a native limit would cut.
    setMaxLength(INT_MAX);
}

bool CFilteredEdit::IsFilteredEdit(const QWidget* widget) { return qobject_cast<const CFilteredEdit*>(widget) != nullptr; }

void CFilteredEdit::Beep() {
    // The count rises before the beep and the signal, so a handler of Beeped already sees the new
    // count.
    ++m_nBeeps;
    QApplication::beep();
    emit Beeped();
}

AskAboutSpaces CFilteredEdit::AskFunction() {
    // A hidden field returns an empty function, so it never opens the question about spaces.
    if (!isVisible()) return {};
    return [] {
        return ShowWizardMessage(kFileNameSpacesQuestion, ui::Icon::Question, ui::Buttons::OkCancel) == ui::Answer::Ok;
    };
}

// Lengths count the characters of the converted std::string, the same units the field logic uses
// for its room and limits.
int CFilteredEdit::Length() const { return static_cast<int>(N(text()).size()); }
int CFilteredEdit::SelectionLength() const { return static_cast<int>(N(selectedText()).size()); }

std::string CFilteredEdit::Text() const { return N(text()); }

void CFilteredEdit::SetTextByProgram(const std::string& value) {
    // The filtered text is set even when characters were removed; the beep only reports that
    // something was dropped.
    const SetTextOutcome outcome = kor::netwizard::SetTextByProgram(m_field, value, AskFunction());
    if (outcome.beep) Beep();
    setText(Q(outcome.text));
}

bool CFilteredEdit::AcceptTyped(const QString& typed) {
    const std::string bytes = N(typed);
    // Exactly one character goes through TypeCharacter; longer input is filtered as a whole and
    // accepted only if all of it passes and there is room for every character.
    if (bytes.size() == 1)
        return TypeCharacter(m_field, bytes[0], Length(), SelectionLength(), AskFunction()) == TypedAction::Pass;
    std::string filtered = bytes;
    // The filtered copy is thrown away: only the yes or no counts, and on yes QLineEdit inserts
    // the original input.
    return FilterFieldText(m_field.kind, filtered, AskFunction()) &&
           FieldRoom(m_field, Length(), SelectionLength()) >= static_cast<int>(bytes.size());
}

void CFilteredEdit::keyPressEvent(QKeyEvent* event) {
    // The paste shortcut is caught before QLineEdit sees it, so pasted text goes through the
    // field's rules.
    if (event->matches(QKeySequence::Paste)) {
        PasteText(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::ShiftModifier && CanBrowse()) {
        Browse();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // A key counts as printable when its first character is 32 or above and not 127, with neither
    // Ctrl nor Alt held; every other key, shortcuts included, goes to QLineEdit unchecked.
    const bool printable = !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0).unicode() != 127 &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable && !isReadOnly() && !AcceptTyped(typed)) {
        Beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CFilteredEdit::PasteText(const QString& clipboard) {
    // A read-only field or an empty clipboard does nothing: no beep and no message.
    if (isReadOnly() || clipboard.isEmpty()) return;
    const PasteOutcome outcome = Paste(m_field, N(clipboard), Length(), SelectionLength(), AskFunction());
    if (outcome.beep) Beep();
    // AllIgnored is shown before the insert, while NoRoom and NotAllFitted come after it, so the
    // part that fitted is already in the field when that message appears.
    if (outcome.message == PasteMessage::AllIgnored)
        ShowWizardMessage(PasteMessageText(outcome.message), ui::Icon::Information);
    if (!outcome.insert.empty()) insert(Q(outcome.insert));  // one undoable step
    if (outcome.message == PasteMessage::NoRoom || outcome.message == PasteMessage::NotAllFitted)
        ShowWizardMessage(PasteMessageText(outcome.message), ui::Icon::Information);
}

// The standard menu, with its Paste going through the field's rules.
void CFilteredEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // The standard Paste entry is found by its object name; every other action keeps its own
        // behaviour.
        if (action->objectName() != QLatin1String("edit-paste")) continue;
        // The original connection is removed first, so choosing Paste does not also run
        // QLineEdit's unchecked paste.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { PasteText(QApplication::clipboard()->text()); });
    }
    // The menu is shown without blocking and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The middle button pastes the selection on X11; it obeys the same rules.
void CFilteredEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // The middle button pastes the selection through PasteText, so it is inserted at the
        // cursor like any other paste.
        PasteText(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CFilteredEdit::dropEvent(QDropEvent* event) {
    // Dropped text goes through PasteText and is therefore inserted at the cursor, not at the
    // point of the drop.
    if (event->mimeData()->hasText()) {
        PasteText(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    // Drops without text are left to QLineEdit.
    QLineEdit::dropEvent(event);
}

}  // namespace kor::netwizard::views
