// CWDoModal's wizard run.
#include "netwizard/ui/runwizard.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "netwizard/ui/wizarddriver.h"
#include "netwizard/ui/wizardsheet.h"
#include "platform/qt/qtuiport.h"

namespace kor::netwizard::views {

namespace {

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

}  // namespace

int RunWizardModal(LibraryState& library) {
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
    // Offscreen nobody answers a box: the port's defaults (or the scripted answers) do.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!offscreen) ui::InstallQtPort();

    int result = kWizardResultCancel;
    {
        std::optional<ui::WaitCursor> wait(std::in_place);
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
