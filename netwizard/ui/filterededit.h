// CFilteredEdit: the wizard's validating text field. It keeps characters that its
// kind does not allow out of its text, whether they are typed, pasted (also by the
// middle button or dropped) or set by the program, and limits the user's input to its
// maximum length, with a beep or the short explanation the field-kind logic chooses.
#pragma once

#include <QLineEdit>

#include <string>

#include "netwizard/pages/fieldkind.h"

namespace kor::netwizard::views {

class CFilteredEdit : public QLineEdit {
    Q_OBJECT
public:
    CFilteredEdit(const FieldTraits& field, QWidget* parent = nullptr);

    const FieldTraits& Field() const { return m_field; }
    void SetField(const FieldTraits& field) { m_field = field; }

    // Text set by the program: filtered; beeps when characters were removed.
    void SetTextByProgram(const std::string& text);
    std::string Text() const;
    // Pastes `clipboard` as the user's paste does.
    void PasteText(const QString& clipboard);

    // Shift+F2 browses when the field can.
    virtual bool CanBrowse() const { return false; }
    virtual void Browse() {}

    // How many times the field beeped (for tests and scripts).
    int BeepCount() const { return m_nBeeps; }

    // True for a validating field: the answer to the identification question that the
    // data exchange asks before it sets a field's maximum length.
    static bool IsFilteredEdit(const QWidget* widget);

signals:
    void Beeped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Beep();
    AskAboutSpaces AskFunction();
    bool AcceptTyped(const QString& typed);
    int Length() const;
    int SelectionLength() const;

    FieldTraits m_field;
    int m_nBeeps = 0;
};

}  // namespace kor::netwizard::views
