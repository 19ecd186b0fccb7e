// CWDoModal's wizard run.
#include "netwizard/ui/runwizard.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "netwizard/probes/uploadjournal.h"
#include "netwizard/ui/wizarddriver.h"
#include "netwizard/ui/wizardsheet.h"
#include "platform/qt/qtuiport.h"

namespace kor::netwizard::views {

namespace {

// Offscreen, Qt says for every window which window manager requests it cannot carry
// out, and that there is no runtime folder of a desktop session; nobody is there to
// act on either. Other messages pass on.
QtMessageHandler g_previousHandler = nullptr;
void QuietOffscreenHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool HaveDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

// The application object of a host that has none: made for the run, gone after it.
std::unique_ptr<QApplication> MakeApplication() {
    static int argc = 1;
    static char name[] = "NetSetupWizard";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Installs the quiet handler for its lifetime.
class QuietOffscreen {
public:
    explicit QuietOffscreen(bool on) : m_on(on) {
        if (m_on) g_previousHandler = qInstallMessageHandler(QuietOffscreenHandler);
    }
    ~QuietOffscreen() {
        if (m_on) qInstallMessageHandler(g_previousHandler);
    }
    QuietOffscreen(const QuietOffscreen&) = delete;
    QuietOffscreen& operator=(const QuietOffscreen&) = delete;

private:
    bool m_on;
};

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

}  // namespace

int RunWizardModal(LibraryState& library) {
    // Offscreen nobody answers a box: the port's defaults (or the scripted answers) do.
    const bool offscreen = QCoreApplication::instance()
                               ? QGuiApplication::platformName() == QLatin1String("offscreen")
                               : EnvIs("QT_QPA_PLATFORM", "offscreen");
    QuietOffscreen quiet(offscreen);  // outlives the application object made below
    std::unique_ptr<QApplication> ownApplication;
    if (!QCoreApplication::instance()) {
        if (!HaveDisplay()) {
            std::fprintf(stderr, "NetSetupWizard: there is no display to show the wizard on "
                                 "(set QT_QPA_PLATFORM=offscreen for an unattended run)\n");
            return kWizardResultCancel;
        }
        ownApplication = MakeApplication();
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "NetSetupWizard: the host's application object cannot show windows\n");
        return kWizardResultCancel;
    }
    if (!offscreen) ui::InstallQtPort();

    int result = kWizardResultCancel;
    {
        std::optional<ui::WaitCursor> wait(std::in_place);
        // Scripts a killed pass left on the user's server go before anything else.
        (void)RemoveUnfinishedUploads(library.main, library.secure);
        WizardOptions options;
        options.confirmEachDefault = library.confirmEachDefault;
        options.brochureOnly = library.brochureOnly;
        options.sslMode = library.sslMode;
        options.registryLocation = library.registryLocation;
        options.dataDirectory = library.dataDirectory;
        CWizardSheet sheet(options, library.main, library.secure);
        std::unique_ptr<WizardDriver> driver = WizardDriver::FromEnvironment(sheet, offscreen);
        wait.reset();
        result = sheet.exec();
    }
    if (!offscreen) ui::Install(nullptr);
    if (result != kWizardResultFinish && result != kWizardResultError) result = kWizardResultCancel;
    return result;
}

}  // namespace kor::netwizard::views
