// The comparison options dialog: four boxes over the current item's options; OK
// compares the file again when the value changed.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kor::upgrader {
class CKorSiteUpgraderDoc;
}

namespace kor::upgrader::views {

class CDiffOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CDiffOptionsDlg(CKorSiteUpgraderDoc& doc, QWidget* parent = nullptr);
    QCheckBox* Box(int nControlID) const;  // 1005 .. 1008
    QPushButton* OkButton() const { return m_ok; }

    // Opens the dialog modally with its top-left corner at `at` (global).
    static void Open(CKorSiteUpgraderDoc& doc, QWidget* parent, const QPoint& at);

protected:
    void accept() override;

private:
    CKorSiteUpgraderDoc& m_doc;
    QCheckBox* m_case;
    QCheckBox* m_spacesCount;
    QCheckBox* m_allSpaces;
    QCheckBox* m_blankLines;
    QPushButton* m_ok;
};

}  // namespace kor::upgrader::views
