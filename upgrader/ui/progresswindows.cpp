// The engine's progress windows in Qt.
#include "upgrader/ui/progresswindows.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "upgrader/job/upgradeprogress.h"

namespace kor::upgrader::views {

namespace {

QWidget* MainWindow() {
    // The active window's top-level window is used first, then the first visible main window. With
    // neither, the progress window has no owner.
    QWidget* w = QApplication::activeWindow();
    if (w)
        return w->window();
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->inherits("QMainWindow"))
            return t;
    return nullptr;
}

// Pending events are run for up to 20 ms, so the window repaints and Cancel clicks are seen while
// the caller's work goes on.
void Pump() { QApplication::processEvents(QEventLoop::AllEvents, 20); }

// Both windows show "N%" beside their bar; an unchanged percentage costs nothing.
void ShowPercent(QLabel& label, QProgressBar& bar, int percent) {
    // For example, 42 gives "42%". The starting labels " 0 %" and "00%" never equal "0%", so the
    // first call always updates.
    const QString text = QString::asprintf("%d%c", percent, '%');
    if (text == label.text())
        return;
    label.setText(text);
    // Only the bar is clamped. A value of 120 shows "120%" over a full bar.
    bar.setValue(std::clamp(percent, 0, 100));
    Pump();
}

}  // namespace

CSmallProgressWnd::CSmallProgressWnd(std::string_view title, bool bCanCancel, QWidget* owner)
    : QDialog(owner, Qt::Dialog), m_owner(owner) {
    setObjectName(QStringLiteral("154"));
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    auto* lay = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_percent = new QLabel(QStringLiteral(" 0 %"), this);
    m_percent->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setVisible(bCanCancel);
    // Cancel only sets a flag, and the work sees it at its next IsCancelled call.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_bCancelled = true; });
    lay->addWidget(m_bar);
    lay->addWidget(m_percent);
    lay->addWidget(m_cancel, 0, Qt::AlignCenter);
    if (m_owner) {
        // The owner's earlier state is stored, so the destructor re-enables it only if this window
        // was the one that disabled it.
        m_bOwnerWasEnabled = m_owner->isEnabled();
        m_owner->setEnabled(false);
        setEnabled(true);
    }
    show();
    Pump();
}

CSmallProgressWnd::~CSmallProgressWnd() {
    // m_owner is a QPointer, so an owner deleted in the meantime is skipped.
    if (m_owner && m_bOwnerWasEnabled)
        m_owner->setEnabled(true);
}

void CSmallProgressWnd::SetText(std::string_view text) {
    // The text replaces the percentage label. The next SetPercent with a different value writes
    // over it.
    m_percent->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CSmallProgressWnd::SetPercent(int percent) {
    ShowPercent(*m_percent, *m_bar, percent);
}

bool CSmallProgressWnd::IsCancelled() {
    // Events are run first so a pending click is counted. The flag is then cleared, so each press
    // is reported once.
    Pump();
    const bool b = m_bCancelled;
    m_bCancelled = false;
    return b;
}

QString CSmallProgressWnd::PercentText() const { return m_percent->text(); }

CPrepareProgressWnd::CPrepareProgressWnd(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QString::fromLatin1(kTitlePreparing));
    const QColor text(98, 125, 185), back(199, 179, 182);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    setAutoFillBackground(true);
    // 355 x 222 dialog units at the usual 8 point dialog font.
    resize(532, 361);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(40, 24, 24, 24);
    auto* title = new QLabel(QStringLiteral("Upgrading your site"), this);
    title->setFont(QFont(QStringLiteral("Arial"), 18));
    m_stage = new QLabel(this);
    m_stage->setFont(QFont(QStringLiteral("Arial"), 14));
    m_stage->setWordWrap(true);
    m_stage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_percent = new QLabel(QStringLiteral("00%"), this);
    m_percent->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Stop preparing; nothing is saved and you are asked again next time"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_bCancelled = true; });
    lay->addWidget(title);
    lay->addWidget(m_stage, 1);
    lay->addWidget(m_bar);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_percent);
    bottom->addStretch(1);
    bottom->addWidget(m_cancel);
    lay->addLayout(bottom);
    if (owner)
        move(owner->geometry().center() - rect().center());
    show();
    Pump();
}

void CPrepareProgressWnd::SetText(std::string_view text) {
    m_stage->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The work goes on right after: the text is painted now, not when it is over.
    m_stage->repaint();
    Pump();
}

void CPrepareProgressWnd::SetPercent(int percent) {
    ShowPercent(*m_percent, *m_bar, percent);
}

bool CPrepareProgressWnd::IsCancelled() {
    Pump();
    const bool b = m_bCancelled;
    m_bCancelled = false;
    return b;
}

void CPrepareProgressWnd::closeEvent(QCloseEvent* e) {
    // The window goes when the work is done; closing it is a Cancel.
    m_bCancelled = true;
    // Ignoring the close keeps the window up. It goes only when the caller destroys it.
    e->ignore();
}

QString CPrepareProgressWnd::StageText() const { return m_stage->text(); }
QString CPrepareProgressWnd::PercentText() const { return m_percent->text(); }

std::unique_ptr<kor::ui::ProgressWindow> CUpgraderQtPort::OpenProgress(std::string_view title, bool canCancel) {
    // Only the preparation title opens the large window. It cannot be made without Cancel, so
    // canCancel is not used for it.
    if (title == kTitlePreparing)
        return std::make_unique<CPrepareProgressWnd>(MainWindow());
    return std::make_unique<CSmallProgressWnd>(title, canCancel, MainWindow());
}

// The port is handed to kor::ui::Install inside a unique_ptr.
void InstallUpgraderPort() { kor::ui::Install(std::make_unique<CUpgraderQtPort>()); }

}  // namespace kor::upgrader::views
