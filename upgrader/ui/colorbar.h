// The review area's colour bar ("Upgrade", "Diff Options" and the six chunk colour
// buttons) and the menu of 17 colours a colour button opens.
#pragma once

#include <QColor>
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <array>

class QLabel;

namespace kor::upgrader::views {

// The colour menu: ids 33790 to 33806, each with a swatch and its name.
class CColorMenu : public QMenu {
    Q_OBJECT
public:
    explicit CColorMenu(QWidget* parent = nullptr);
    static const char* NameOf(int nID);  // "Black" ... "Automatic"; nullptr outside
    // The colour of a menu id; "Automatic" is the window-text colour right now.
    static QColor ColorOf(int nID);
signals:
    void colorChosen(int nID);
};

// A flat bar button that raises under the mouse and sinks while pressed, drawing
// its caption in its own colours inside a framed box.
class CColorBarButton : public QToolButton {
    Q_OBJECT
public:
    CColorBarButton(int nID, const QString& caption, bool bArrow, QWidget* parent);
    int ID() const { return m_nID; }
    // Caption colour and box background; invalid: the button's own colours.
    void SetColors(const QColor& text, const QColor& back);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_nID;
    bool m_bArrow;
    QColor m_text, m_back;
};

class CColorBar : public QWidget {
    Q_OBJECT
public:
    explicit CColorBar(QWidget* parent = nullptr);
    // Shows the six chunk colours on their buttons (the document's colour order).
    void SetChunkColors(const std::array<QColor, 6>& colors);
    void SetUpgradeEnabled(bool b);
    CColorBarButton* Button(int nID) const;
    int ColorIndex() const { return m_nColorIndex; }
    // In a narrow window the buttons stand three to a row instead of in one row.
    void SetCompact(bool bCompact);
    bool IsCompact() const { return !m_bWide; }
    // The width of the one-row arrangement.
    int WideWidth() const { return m_nWideWidth; }
    QSize minimumSizeHint() const override;

signals:
    void upgradeClicked();
    // Where the options dialog opens: the button's bottom-left corner, global.
    void diffOptionsClicked(const QPoint& at);
    void colorButtonClicked(int nIndex, const QPoint& at);

private:
    void Arrange(bool bWide);

    std::array<CColorBarButton*, 8> m_buttons{};
    QLabel* m_label = nullptr;
    int m_nColorIndex = 0;
    bool m_bWide = true;
    int m_nWideWidth = 0;
    int m_nCompactMinWidth = 0;
};

}  // namespace kor::upgrader::views
