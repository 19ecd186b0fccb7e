// The comparison options dialog.
#include "upgrader/ui/diffoptionsdlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "upgrader/document/diffoptions.h"
#include "upgrader/document/korsiteupgraderdoc.h"

namespace kor::upgrader::views {

CDiffOptionsDlg::CDiffOptionsDlg(CKorSiteUpgraderDoc& doc, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_doc(doc) {
    setObjectName(QStringLiteral("151"));
    auto* lay = new QVBoxLayout(this);
    m_case = new QCheckBox(QStringLiteral("Ignore &Case"), this);
    m_spacesCount = new QCheckBox(QStringLiteral("Ignore &Spaces Count"), this);
    m_allSpaces = new QCheckBox(QStringLiteral("Ignore &All Spaces"), this);
    m_blankLines = new QCheckBox(QStringLiteral("Ignore &Blank Lines"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_case, m_spacesCount, m_allSpaces, m_blankLines, m_ok, cancel})
        lay->addWidget(w);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both the checked states and whether they can be changed come from the document's current
    // options; when bEnabled is false every box and OK are disabled, leaving only Cancel.
    const DiffOptionBoxes boxes = DiffOptionBoxesFor(doc);
    m_case->setChecked(boxes.bIgnoreCase);
    m_spacesCount->setChecked(boxes.bIgnoreSpacesCount);
    m_allSpaces->setChecked(boxes.bIgnoreAllSpaces);
    m_blankLines->setChecked(boxes.bIgnoreBlankLines);
    for (QWidget* w : std::initializer_list<QWidget*>{m_case, m_spacesCount, m_allSpaces, m_blankLines, m_ok})
        w->setEnabled(boxes.bEnabled);
}

// Maps the control ids 1005 to 1008 onto the four boxes; any other id gives nullptr, so callers
// must check the result.
QCheckBox* CDiffOptionsDlg::Box(int nControlID) const {
    switch (nControlID) {
    case 1005: return m_case;
    case 1006: return m_spacesCount;
    case 1007: return m_allSpaces;
    case 1008: return m_blankLines;
    default: return nullptr;
    }
}

void CDiffOptionsDlg::accept() {
    // The options are read from the document again rather than kept from construction, then
    // overwritten by the four boxes.
    DiffOptionBoxes boxes = DiffOptionBoxesFor(m_doc);
    if (boxes.bEnabled) {
        boxes.bIgnoreCase = m_case->isChecked();
        boxes.bIgnoreSpacesCount = m_spacesCount->isChecked();
        boxes.bIgnoreAllSpaces = m_allSpaces->isChecked();
        boxes.bIgnoreBlankLines = m_blankLines->isChecked();
        // The dialog closes before the options are applied, so ApplyDiffOptions runs with the
        // dialog already hidden; its result is discarded.
        QDialog::accept();
        (void)ApplyDiffOptions(m_doc, boxes);
        return;
    }
    // With the options disabled, OK only closes the dialog and applies nothing.
    QDialog::accept();
}

void CDiffOptionsDlg::Open(CKorSiteUpgraderDoc& doc, QWidget* parent, const QPoint& at) {
    // The dialog lives on the stack and exec blocks until OK or Cancel; move takes the point as
    // its top-left corner.
    CDiffOptionsDlg dlg(doc, parent);
    dlg.move(at);
    dlg.exec();
}

}  // namespace kor::upgrader::views
