// CPageView: the window of a wizard page, built from the page's controls. It shows
// what the page logic holds and reports what the user does (typing, ticking, choosing,
// clicking) back to it; it decides nothing itself.
#pragma once

#include <QWidget>

#include <map>
#include <string_view>

#include "netwizard/frame/verificationpage.h"

class QButtonGroup;
class QGridLayout;
class QLabel;

namespace kor::netwizard::views {

class CPageView : public QWidget, public PageObserver {
    Q_OBJECT
public:
    CPageView(CVerificationPage& page, QWidget* parent = nullptr);
    ~CPageView() override;

    CVerificationPage& Page() { return m_page; }
    // The widget of a control, by id or by object name (null when there is none).
    QWidget* Widget(int controlId) const;
    QWidget* WidgetByName(std::string_view name) const;
    // Moves the focus to a control; an edit field's text is selected.
    void FocusControl(int controlId);
    // The control's help text, as its popup shows it.
    QString HelpText(QWidget* widget) const;

    // PageObserver: the controls changed, redraw them.
    void PageChanged() override;

signals:
    // A right click outside the controls' own menus.
    void ContextMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Build();
    void BuildContainer(QGridLayout* grid, int frame);
    QWidget* CreateWidget(const PageControl& control, QWidget* parent);
    void Register(const PageControl& control, QWidget* widget);
    void UserChanged(int controlId);
    void Refresh(const PageControl& control, QWidget* widget);

    CVerificationPage& m_page;
    std::map<int, QWidget*> m_widgets;             // input and named controls, by id
    std::map<const PageControl*, QWidget*> m_all;  // every control's widget
    std::map<int, QButtonGroup*> m_radioGroups;
    bool m_bRefreshing = false;
};

}  // namespace kor::netwizard::views
