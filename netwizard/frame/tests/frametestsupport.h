// Test pages, a recording sheet window and scripted message boxes for the frame's
// headless tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "netwizard/frame/wizardcontroller.h"

namespace kor::netwizard::test {

// Scripted boxes and progress windows for the lifetime of the object; the log is
// readable through Log().
class ScriptedUi {
public:
    explicit ScriptedUi(const std::string& answers = "", const std::string& progressCancels = "") {
        char dir[] = "/tmp/kor-wizard-ui-XXXXXX";
        m_dir = ::mkdtemp(dir) ? dir : "/tmp";
        m_log = m_dir + "/ui.log";
        ::setenv("KOR_UI_ANSWERS", answers.c_str(), 1);
        ::setenv("KOR_UI_LOG", m_log.c_str(), 1);
        ::setenv("KOR_UI_PROGRESS_CANCEL", progressCancels.c_str(), 1);
    }
    ~ScriptedUi() {
        ::unsetenv("KOR_UI_ANSWERS");
        ::unsetenv("KOR_UI_LOG");
        ::unsetenv("KOR_UI_PROGRESS_CANCEL");
        ::unlink(m_log.c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string Log() const {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_dir;
    std::string m_log;
};

// A page whose Derive and Verify do what the test says.
class TestPage : public CVerificationPage {
public:
    TestPage(int id, int group, bool inProgress = true) : CVerificationPage(id, inProgress, "Page " + std::to_string(id)) {
        m_nGroupId = group;
        m_nStepCount = 10 + id % 100;
        SetGroupCaption(-1, "Group " + std::to_string(group));
        AddEdit(1000, "Field", 255);
    }
    bool Derive() override {
        ++derives;
        if (onDerive) onDerive(*this);
        return deriveResult;
    }
    bool Verify(bool quiet) override {
        ++verifies;
        lastQuiet = quiet;
        if (!verifyResult) SetFocusControl(focusOnFailure);
        return verifyResult;
    }
    void DoDataExchange(DataExchange& dx) override {
        if (record) dx.Text(1000, record->*field);
    }
    void SetSecure() { m_bSecureVariant = true; }
    void SetStepCount(int count) { m_nStepCount = count; }
    void SetWarning(std::string text) { m_strWarning = std::move(text); }
    void SetAlwaysSkip() { m_bAlwaysSkip = true; }
    void EndWizard() { Sheet().EndWithError(); }

    bool deriveResult = false;
    bool verifyResult = true;
    int focusOnFailure = 0;
    int derives = 0;
    int verifies = 0;
    bool lastQuiet = false;
    std::function<void(TestPage&)> onDerive;
    // The field the page's edit field shows, when bound.
    NetworkSettings* record = nullptr;
    std::string NetworkSettings::*field = &NetworkSettings::m_strWebSiteUrl;
};

// Records what the logic asked of the sheet's window.
class RecordingSheet : public SheetView {
public:
    void SetWizardButtons(int value) override { buttons = value; }
    void ShowPage(CVerificationPage& page) override { shown.push_back(page.PageId()); }
    void FocusControl(CVerificationPage&, int controlId) override { focused.push_back(controlId); }
    void EndModal(int result) override { ended = result; }

    int buttons = 0;
    std::vector<int> shown;
    std::vector<int> focused;
    int ended = 0;
};

// A sheet over test pages: pages[0] is an introduction (not in progress), the last one a
// review page (not in progress); the ones between are given by (id, group).
struct TestWizard {
    explicit TestWizard(std::vector<std::pair<int, int>> middle, int sslMode = 0) {
        pages.push_back(std::make_unique<TestPage>(129, 129, false));
        for (auto [id, group] : middle) pages.push_back(std::make_unique<TestPage>(id, group));
        pages.push_back(std::make_unique<TestPage>(139, 139, false));
        std::vector<CVerificationPage*> order;
        for (auto& p : pages) {
            p->SetSettings(main);
            order.push_back(p.get());
        }
        WizardOptions options;
        options.sslMode = sslMode;
        sheet = std::make_unique<WizardController>(options, main, secure, order);
        sheet->SetView(&view);
    }
    TestPage& Page(int id) {
        for (auto& p : pages)
            if (p->PageId() == id) return *p;
        return *pages.front();
    }
    int CurrentId() const { return sheet->Current() ? sheet->Current()->PageId() : 0; }
    const CWaitDialog::Line& LineOf(int group) const {
        for (const auto& line : sheet->Progress().Lines())
            if (line.groupId == group) return line;
        return sheet->Progress().Lines().front();
    }

    NetworkSettings main;
    NetworkSettings secure;
    std::vector<std::unique_ptr<TestPage>> pages;
    RecordingSheet view;
    std::unique_ptr<WizardController> sheet;
};

}  // namespace kor::netwizard::test
