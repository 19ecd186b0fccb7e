// The ui port over Qt Widgets: real message boxes, the wait cursor, progress
// dialogs and a login dialog. Needs a QApplication; only programs with windows link it.
#pragma once

#include "platform/uiport.h"

namespace kor::ui {

class QtPort : public Port {
public:
    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                      int defaultButton = 0) override;
    void SetWaitCursor(bool on) override;
    std::unique_ptr<ProgressWindow> OpenProgress(std::string_view title, bool canCancel) override;
    bool AskLogin(std::string_view caption, std::string_view prompt, std::string& user,
                  std::string& password) override;

private:
    int m_waitDepth = 0;  // nested wait cursors restore only when the last one ends
};

// Installs a QtPort as the process's port (still overridden by KOR_UI_ANSWERS).
void InstallQtPort();

}  // namespace kor::ui
