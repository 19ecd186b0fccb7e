// Helpers of the window tests.
#include "uitestutil.h"

#include <QApplication>
#include <cstdlib>
#include <stdexcept>

#include "platform/paths.h"

namespace kor::upgrader::views::test {

// Makes the program's one QApplication on the first call only; later calls return at once because
// `app` is already set. Both environment variables are set before the application is constructed,
// so the offscreen platform and the private hive are in place from the start.
void EnsureApp() {
    // Static, so the folder object holding the hive outlives this call and stays for the rest of
    // the program.
    static std::unique_ptr<fs::TempDir> home;
    static QApplication* app = nullptr;
    if (app)
        return;
    home = std::make_unique<fs::TempDir>("korsite-ui-home");
    setenv("KOR_REGISTRY", path::Join(home->path(), "registry.reg").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // argc and argv are static because QApplication keeps referring to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "upgrader_ui_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);  // lives until the test program ends
    // Installs a status writer that ignores both numbers and always returns true.
    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });
}

std::string Scratch::Path(const std::string& name) const { return path::Join(m_dir.path(), name); }

// Throws instead of returning an empty path, so a test whose setup cannot write a file fails at
// once.
std::string Scratch::Write(const std::string& name, const std::string& bytes) const {
    const std::string p = Path(name);
    if (!fs::WriteFileAtomic(p, bytes))
        throw std::runtime_error("cannot write " + p);
    return p;
}

// Returns "<unreadable>" instead of throwing, so a content comparison reports a mismatch rather
// than aborting the test.
std::string Scratch::Read(const std::string& name) const {
    Result<std::string> r = fs::ReadFile(Path(name));
    return r ? *r : std::string("<unreadable>");
}

std::unique_ptr<CTemplateUpgrade> MakeItem(const Scratch& s, const std::string& name, const std::string& orig,
                                           const std::string& user, const std::string& neu, long id) {
    EnsureApp();
    // Set before Init so the item is compared as a review.
    g_nUserChoice = kChoiceReview;
    const std::string o = s.Write("orig_" + name, orig);
    const std::string u = s.Write("user_" + name, user);
    const std::string n = s.Write("new_" + name, neu);
    auto item = std::make_unique<CTemplateUpgrade>();
    // Init takes the user file before the original, unlike this function's parameters, which run
    // orig, user, new.
    if (!item->Init(id, u, o, s.Path("site_" + name), n))
        throw std::runtime_error("Init failed: " + item->LastError());
    return item;
}

// Requires the item to have an upgraded file; m_pUpgradedFile is dereferenced unchecked.
std::vector<int> States(const CTemplateUpgrade& item) {
    std::vector<int> out;
    for (const auto& c : item.m_pUpgradedFile->m_chunks)
        out.push_back(c->m_nState);
    return out;
}

std::string Describe(const ChunkList& list) {
    std::string out;
    for (const auto& c : list) {
        out += std::to_string(c->m_nState) + ":" + c->m_strText;
        out += c->m_bEndOfLine ? "|\n" : "\n";
    }
    return out;
}

}  // namespace kor::upgrader::views::test
