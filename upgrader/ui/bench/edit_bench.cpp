// One edit in a 5,000-line merged file: the model alone (re-split, compare,
// states), the whole control (typing a letter: model and recolouring), and one bare
// run of the comparison tool on the same two texts. Every measured keystroke
// changes the compared text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <cstdlib>
#include <memory>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/templateviews.h"

namespace {

using namespace kor;
using namespace kor::upgrader;

constexpr int kLines = 5000;

// A markup page of kLines lines: the user changed every 50th line, the theme every 70th.
struct Fixture {
    fs::TempDir dir{"korsite-ui-bench"};
    std::unique_ptr<CTemplateUpgrade> item;

    Fixture() {
        std::string orig, user, neu;
        for (int i = 0; i < kLines; ++i) {
            const std::string line = "<tr><td class=\"c\">row " + std::to_string(i) + "</td><td>value</td></tr>\n";
            orig += line;
            user += (i % 50 == 7) ? "<tr><td>mine " + std::to_string(i) + "</td></tr>\n" : line;
            neu += (i % 70 == 3) ? "<tr><td class=\"n\">new " + std::to_string(i) + "</td></tr>\n" : line;
        }
        const auto put = [&](const char* name, const std::string& bytes) {
            const std::string p = path::Join(dir.path(), name);
            if (!fs::WriteFileAtomic(p, bytes))
                std::abort();
            return p;
        };
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });
        item = std::make_unique<CTemplateUpgrade>();
        if (!item->Init(1, put("user.html", user), put("orig.html", orig), path::Join(dir.path(), "site.html"),
                        put("new.html", neu)))
            std::abort();
    }
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "upgrader_ui_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// Each iteration types one letter into line 2500 or takes it out again. A letter
// typed before into line 1250 stays, so that the text never comes back to the
// proposal: every keystroke changes the compared text and needs a comparison.
void BM_EditModel(benchmark::State& state) {
    Fixture f;
    views::CMergedText m;
    m.SetItem(f.item.get());
    const CTemplateFile& file = *f.item->m_pUpgradedFile;
    QString standing = m.Fill(true);
    const int middle = file.At(file.Count() / 2)->m_nStart + 3;
    standing.insert(static_cast<qsizetype>(file.At(file.Count() / 4)->m_nStart + 3), QChar('y'));
    m.ApplyEdit(standing);
    bool typed = false;
    for (auto _ : state) {
        auto r = typed ? m.ApplyChange(middle + 1, 1, QString()) : m.ApplyChange(middle + 1, 0, QStringLiteral("x"));
        if (!r.changed)
            state.SkipWithError("a keystroke changed nothing");
        benchmark::DoNotOptimize(r);
        typed = !typed;
    }
    state.counters["chunks"] = f.item->m_pUpgradedFile->Count();
}
BENCHMARK(BM_EditModel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The merged control over the large page, as a review window holds it.
struct ControlFixture {
    ControlFixture() { edit.resize(800, 600); }
    [[maybe_unused]] int app = (App(), 0);
    Fixture f;
    CUpgradeJob job = [] {
        CUpgradeJob j;
        j.m_nStatus = 1;
        return j;
    }();
    CKorSiteUpgraderDoc doc{&job};
    views::CMergedEditCtrl edit{&doc, nullptr};
};

void BM_EditControl(benchmark::State& state) {
    ControlFixture cf;
    Fixture& f = cf.f;
    views::CMergedEditCtrl& edit = cf.edit;
    edit.Fill(f.item.get(), true);
    QCoreApplication::processEvents();  // the first colouring, as the window's event loop runs it
    // A letter typed before elsewhere stays (see BM_EditModel).
    QTextCursor before(edit.document()->findBlockByNumber(kLines / 4));
    before.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    before.insertText(QStringLiteral("y"));
    QTextCursor c(edit.document()->findBlockByNumber(kLines / 2));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    bool flip = false;
    for (auto _ : state) {
        if (flip) {
            c.deletePreviousChar();
        } else {
            c.insertText(QStringLiteral("x"));
        }
        flip = !flip;
    }
}
BENCHMARK(BM_EditControl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillControl(benchmark::State& state) {
    ControlFixture cf;
    Fixture& f = cf.f;
    views::CMergedEditCtrl& edit = cf.edit;
    for (auto _ : state)
        edit.Fill(f.item.get(), true);
}
BENCHMARK(BM_FillControl)->Unit(benchmark::kMillisecond)->UseRealTime();

// The comparison tool alone on the two texts one edit compares.
void BM_BareComparison(benchmark::State& state) {
    Fixture f;
    std::string proposed, current;
    f.item->m_pUpgradedFile->GetText(proposed, kTextForDiff, &f.item->m_pUpgradedFile->m_proposed);
    f.item->m_pUpgradedFile->GetText(current, kTextForDiff);
    current.insert(current.size() / 2, "x");
    current.insert(current.size() / 4, "y");
    for (auto _ : state) {
        DiffList list;
        if (!RunDiff(list, proposed, current, std::string(), CTemplateUpgrade::DiffToolPathInUse()))
            state.SkipWithError("comparison failed");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_BareComparison)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
