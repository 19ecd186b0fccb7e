// The Qt ui port, offscreen: each dialog is found while it runs and answered with a
// click or a key, as a user would.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "platform/qt/qtuiport.h"

using namespace kor;
using ui::Answer;

namespace {

// Calls `act` with the modal dialog of type T as soon as one is showing.
template <class T>
void WhenModal(std::function<void(T*)> act) {
    // The call that shows the dialog blocks in its own event loop, so a 10 ms timer running inside
    // that loop polls for the dialog. The timer is parented to qApp, so it is still freed with the
    // application if no dialog ever appears.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // An active modal widget can exist before it is shown, so acting waits until it is
        // visible.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            // deleteLater is used because the timer is still inside its own timeout signal.
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

class QtPortTest : public ::testing::Test {
protected:
    // Overwrite flag 0 keeps an offscreen or other platform the caller already chose.
    // KOR_UI_ANSWERS is cleared because scripted answers would take the place of the Qt port.
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::unsetenv("KOR_UI_ANSWERS");
        // These are static because QApplication keeps references to argc and argv for its whole
        // life.
        static int argc = 1;
        static char name[] = "qtuiport_test";
        static char* argv[] = {name, nullptr};
        s_app = new QApplication(argc, argv);
    }
    // Ended here, before exit-time destructors, which would meet a torn-down GUI.
    static void TearDownTestSuite() {
        delete s_app;
        s_app = nullptr;
    }
    static QApplication* s_app;
    ui::QtPort m_port;
};
QApplication* QtPortTest::s_app = nullptr;

}  // namespace

TEST_F(QtPortTest, MessageBoxShowsPlainTextAndReturnsTheClick) {
    QString shownText;
    Qt::TextFormat format = Qt::RichText;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shownText = box->text();
        format = box->textFormat();
        box->button(QMessageBox::No)->click();
    });
    // Markup must reach the box as literal plain text, and the answer is the button that was
    // clicked (No).
    EXPECT_EQ(m_port.MessageBox("<b>not bold</b>", "Caption", ui::Buttons::YesNoCancel, ui::Icon::Question), Answer::No);
    EXPECT_EQ(shownText, "<b>not bold</b>");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(QtPortTest, EnterTakesTheDefaultButtonAndEscapeCancels) {
    WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    // Default index 1 of OkCancel is Cancel, so Return answers Cancel. In the next box, Escape
    // also gives Cancel.
    EXPECT_EQ(m_port.MessageBox("Continue?", "C", ui::Buttons::OkCancel, ui::Icon::Warning, 1), Answer::Cancel);
    WhenModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(m_port.MessageBox("Continue?", "C", ui::Buttons::YesNoCancel, ui::Icon::Warning), Answer::Cancel);
}

TEST_F(QtPortTest, LoginDialogReturnsWhatWasTyped) {
    WhenModal<QDialog>([](QDialog* d) {
        // The dialog's fields are found by their object names "user" and "password".
        d->findChild<QLineEdit*>("user")->setText("anna");
        auto* password = d->findChild<QLineEdit*>("password");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText("s3cret");
        d->accept();
    });
    // The user name is prefilled, and the typed text must replace it.
    std::string user = "prefill", password;
    ASSERT_TRUE(m_port.AskLogin("Proxy", "Please log in", user, password));
    EXPECT_EQ(user, "anna");
    EXPECT_EQ(password, "s3cret");
    WhenModal<QDialog>([](QDialog* d) { d->reject(); });
    // Rejecting the dialog makes AskLogin return false.
    EXPECT_FALSE(m_port.AskLogin("Proxy", "Please log in", user, password));
}

TEST_F(QtPortTest, ProgressShowsTextAndReportsCancel) {
    // OpenProgress returns without blocking, so its dialog is looked up directly among the
    // top-level widgets.
    auto progress = m_port.OpenProgress("Preparing", true);
    progress->SetText("Comparing index.htm");
    progress->SetPercent(40);
    QProgressDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) dialog = p;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), "Comparing index.htm");
    EXPECT_EQ(dialog->value(), 40);
    EXPECT_FALSE(progress->IsCancelled());
    dialog->cancel();
    EXPECT_TRUE(progress->IsCancelled());
}

TEST_F(QtPortTest, WaitCursorNestsAndInstalledPortIsCurrent) {
    m_port.SetWaitCursor(true);
    m_port.SetWaitCursor(true);
    // Wait-cursor requests nest: the override stays until an equal number of false calls are made,
    // and surplus false calls do nothing.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    m_port.SetWaitCursor(false);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    m_port.SetWaitCursor(false);
    m_port.SetWaitCursor(false);  // one too many is harmless
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // After InstallQtPort, Current returns a QtPort unless KOR_UI_ANSWERS is set, in which case
    // the scripted port is used instead.
    ui::InstallQtPort();
    EXPECT_NE(dynamic_cast<ui::QtPort*>(&ui::Current()), nullptr);
    ::setenv("KOR_UI_ANSWERS", "ok", 1);
    EXPECT_EQ(dynamic_cast<ui::QtPort*>(&ui::Current()), nullptr);  // scripted wins
    ::unsetenv("KOR_UI_ANSWERS");
    // The installed port is removed so that later tests do not reach it after the application is
    // deleted.
    ui::Install(nullptr);
}
