// Base of both review views: a text control above a read-only caption field, the
// edit and tab width commands they share, scroll relays and the print title.
#pragma once

#include <QFont>
#include <QWidget>
#include <string>

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"
#include "upgrader/ui/printricheditctrl.h"

class QLineEdit;
class QTextEdit;

namespace kor::upgrader::views {

// Tab stops every `nChars` characters of the control's font.
void SetTabWidth(QTextEdit* edit, int nChars);
// The tab width setting ("TabWidth", 4 when missing or out of 1..16).
int TabWidthSetting();

// The print title "%s - %s: %s - %s": now, the job's site, the file, the view.
QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView);

// Base of both views: a text control above a read-only caption field.
class CReviewViewBase : public QWidget, public CUpgraderView, public CCmdTarget, public CRelayTarget {
    Q_OBJECT
public:
    CReviewViewBase(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent);
    ~CReviewViewBase() override;
    QLineEdit* Caption() const { return m_caption; }
    virtual CPrintRichEditCtrl* TextControl() const = 0;
    virtual void SetReviewFont(const QFont& font) = 0;
    int FirstVisibleLine() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void LayoutChildren();
    // A widget kept at the right of the text control (none by default).
    virtual QWidget* SideStrip() const { return nullptr; }
    bool EditCommand(int nID);
    bool EditCommandState(int nID, CmdUI& ui);
    bool TabCommand(int nID);
    bool TabCommandState(int nID, CmdUI& ui);
    void ConnectScroll(int nRelay);
    void ApplyScroll(int nPosition);
    // Shows a short message in the main window's status bar.
    void Tell(const QString& text);

    CKorSiteUpgraderDoc& m_doc;
    CCommandRouter* m_pRouter;
    QLineEdit* m_caption;
    bool m_bApplyingRelay = false;
};

}  // namespace kor::upgrader::views
