// CAboutBox: the summary of the settings, the library's version and the configuration
// file version (always "unknown": no configuration file is read).
#pragma once

#include <QDialog>

#include <string>

namespace kor::netwizard::views {

// The library's version label.
inline constexpr const char* kLibraryVersionLabel = "NetSetupWizard 7.0";

class CAboutBox : public QDialog {
    Q_OBJECT
public:
    CAboutBox(const std::string& summary, QWidget* parent);
};

}  // namespace kor::netwizard::views
