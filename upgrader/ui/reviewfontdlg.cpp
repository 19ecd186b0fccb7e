// The review font dialog.
#include "upgrader/ui/reviewfontdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

namespace kor::upgrader::views {

QFont ReviewFontOf(const QString& family, int points) {
    // Only family and size carry over. Weight, italic and style name are reset, and a style name
    // is cleared because Qt lets it override weight and italic.
    QFont f(family);
    f.setPointSize(points);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setStyleName(QString());
    return f;
}

CReviewFontDlg::CReviewFontDlg(const QFont& current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Fonts"));
    m_face = new QFontComboBox(this);
    m_face->setObjectName(QStringLiteral("face"));
    m_face->setFontFilters(QFontComboBox::ScalableFonts);
    // QFontInfo gives the family actually resolved for the current font, not the one requested.
    m_face->setCurrentFont(QFont(QFontInfo(current).family()));
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setEditable(true);
    m_size->setValidator(new QIntValidator(kMinPoints, kMaxPoints, m_size));
    for (int p : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72})
        m_size->addItem(QString::number(p));
    // pointSize() is -1 for a font set in pixels, and then the resolved point size from QFontInfo
    // is used.
    const int points = current.pointSize() > 0 ? current.pointSize() : QFontInfo(current).pointSize();
    m_size->setCurrentText(QString::number(points));
    m_sample = new QLabel(QStringLiteral("<p>Call 01234 567</p>"), this);
    m_sample->setTextFormat(Qt::PlainText);
    m_sample->setMinimumHeight(48);
    m_sample->setFrameShape(QFrame::StyledPanel);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Font:"), m_face);
    form->addRow(QStringLiteral("&Size:"), m_size);
    form->addRow(QStringLiteral("Sample:"), m_sample);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Each face change and each edit of the size text redraws the sample in SelectedFont.
    connect(m_face, &QFontComboBox::currentFontChanged, this, [this] { UpdateSample(); });
    connect(m_size, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    UpdateSample();
}

QFont CReviewFontDlg::SelectedFont() const {
    bool ok = false;
    const int points = m_size->currentText().toInt(&ok);
    // A size text that does not parse, such as an empty box, gives 10. Parsed values are clamped
    // into the allowed range.
    return ReviewFontOf(m_face->currentFont().family(), ok ? std::clamp(points, kMinPoints, kMaxPoints) : 10);
}

bool CReviewFontDlg::SetPointSize(int points) {
    // An out-of-range size leaves the combo box unchanged. An accepted one is set as text even
    // when it is not in the list, which also updates the sample.
    if (points < kMinPoints || points > kMaxPoints)
        return false;
    m_size->setCurrentText(QString::number(points));
    return true;
}

void CReviewFontDlg::UpdateSample() { m_sample->setFont(SelectedFont()); }

}  // namespace kor::upgrader::views
