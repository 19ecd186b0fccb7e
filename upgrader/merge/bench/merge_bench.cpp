// Benchmarks: the real theme upgrade of the AdminLTE corpus prepared item by item,
// and tokenizing and merging one large template (1 MB and 10 MB) to show that the
// cost grows linearly with the size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/merge/templateupgrade.h"
#include "templategen.h"

using namespace kor::upgrader;
using kor::upgrader::bench::MakeTemplate;

namespace {

// Corpus root, taken from the build's default unless main finds --corpus=.
std::string g_corpus = KOR_DEFAULT_CORPUS;

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    kor::Result<std::string> list = kor::fs::ReadFile(kor::path::Join(g_corpus, "edits.tsv"));
    // edits.tsv serves only as a presence check; without it the list stays empty and the benchmark
    // skips.
    if (!list)
        return names;
    // Every page of the corpus; edits.tsv names only edited ones, so list base/.
    for (const auto& entry : std::filesystem::directory_iterator(kor::path::Join(g_corpus, "base")))
        names.push_back(entry.path().filename().string());
    // Names come in directory order, which std::filesystem does not specify.
    return names;
}

void BM_AdminLteSite(benchmark::State& state) {
    const std::vector<std::string> files = CorpusFiles();
    if (files.empty()) {
        state.SkipWithError("corpus not found");
        return;
    }
    kor::fs::TempDir out("korsite-bench");
    // A writer that ignores both values and returns true, installed once before the timed loop.
    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& f : files) {
            // Reset before every item so that each Init starts from the same choice.
            g_nUserChoice = kChoiceReview;
            CTemplateUpgrade item;
            const bool ok = item.Init(1, kor::path::Join(g_corpus, "user/" + f), kor::path::Join(g_corpus, "base/" + f),
                                      kor::path::Join(out.path(), f), kor::path::Join(g_corpus, "new/" + f));
            if (!ok)
                state.SkipWithError(("failed: " + f).c_str());
            std::string text;
            item.m_pUpgradedFile->GetText(text, kTextForSite);
            // Counts merged output bytes over all iterations, so the reported rate is of text
            // produced, not read.
            bytes += static_cast<int64_t>(text.size());
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_AdminLteSite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tokenize(benchmark::State& state) {
    // range(0) is in megabytes: Arg(10) shifts to 10 << 20 = 10,485,760 bytes. MakeTemplate stops
    // at the first row that reaches that size, so the text runs slightly over.
    const std::string text = MakeTemplate(static_cast<size_t>(state.range(0)) << 20, 0);
    for (auto _ : state) {
        ChunkList list;
        CTemplateFile::TokenizeMarkup(list, text);
        benchmark::DoNotOptimize(list.data());
    }
    // Each iteration counts the whole generated text, so throughput is input bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Tokenize)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_MergeLargeTemplate(benchmark::State& state) {
    kor::fs::TempDir dir("korsite-bench");
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    const auto put = [&](const char* name, int variant) {
        const std::string p = kor::path::Join(dir.path(), name);
        (void)kor::fs::WriteFileAtomic(p, MakeTemplate(size, variant));
        return p;
    };
    // The three variants are written once, outside the timed loop, so generating them is not
    // timed.
    const std::string o = put("orig.html", 0), u = put("user.html", 1), n = put("new.html", 2);
    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });
    for (auto _ : state) {
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade item;
        if (!item.Init(1, u, o, kor::path::Join(dir.path(), "site.html"), n))
            state.SkipWithError(item.LastError().c_str());
        benchmark::DoNotOptimize(item.m_pUpgradedFile->m_chunks.data());
    }
    // Counts the requested size, not the generated files' actual lengths.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_MergeLargeTemplate)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Scanned before benchmark::Initialize; 9 is the length of "--corpus=", so the rest of the
    // argument becomes the path.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--corpus=", 9) == 0)
            g_corpus = argv[i] + 9;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
