// The project's side of the anchor comparisons (anchors.sh): one command per figure,
// each doing the real work once, so that the script can time it and its peak memory
// from outside, beside the tool a user would pick instead.
//
//   upgrader_perf site CORPUS            prepare every page as the upgrader does (Init)
//   upgrader_perf template SIZE_MB DIR   write orig.html, user.html, new.html of SIZE_MB
//                                        (a dense synthetic table: 7 bytes a chunk)
//   upgrader_perf corpus-template SIZE_MB CORPUS DIR
//                                        the same from the corpus's pages, one after the
//                                        other until SIZE_MB (real markup, real edits)
//   upgrader_perf document CORPUS FILE   prepare the pages, save the document to FILE,
//                                        open it again; prints sizes and times
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "templategen.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/merge/templateupgrade.h"
#include "upgrader/job/upgradejob.h"

using namespace kor::upgrader;
namespace fs = kor::fs;
namespace path = kor::path;

namespace {

std::vector<std::string> Pages(const std::string& corpus) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path::Join(corpus, "base")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Prepares every page of the corpus into `items`; the merged pages go to `out`.
bool PrepareSite(const std::string& corpus, const std::string& out, std::vector<std::unique_ptr<CTemplateUpgrade>>& items) {
    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });
    long id = 0;
    for (const std::string& p : Pages(corpus)) {
        g_nUserChoice = kChoiceReview;
        auto item = std::make_unique<CTemplateUpgrade>();
        if (!item->Init(++id, path::Join(corpus, "user/" + p), path::Join(corpus, "base/" + p), path::Join(out, p),
                        path::Join(corpus, "new/" + p))) {
            std::fprintf(stderr, "%s: %s\n", p.c_str(), item->LastError().c_str());
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

uint64_t SourceBytes(const CTemplateUpgrade& item) {
    uint64_t n = 0;
    for (const CTemplateFile* f : {item.m_pOldFile.get(), item.m_pUserFile.get(), item.m_pNewFile.get()})
        n += std::filesystem::file_size(f->m_strPath);
    return n;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Site(const std::string& corpus) {
    fs::TempDir out("korsite-perf");
    std::vector<std::unique_ptr<CTemplateUpgrade>> items;
    return PrepareSite(corpus, out.path(), items) ? 0 : 1;
}

int Template(const std::string& sizeMb, const std::string& dir) {
    const size_t size = static_cast<size_t>(std::stoul(sizeMb)) << 20;
    const std::pair<const char*, int> files[] = {{"orig.html", 0}, {"user.html", 1}, {"new.html", 2}};
    for (const auto& [name, variant] : files)
        if (!fs::WriteFileAtomic(path::Join(dir, name), bench::MakeTemplate(size, variant)))
            return 1;
    return 0;
}

int CorpusTemplate(const std::string& sizeMb, const std::string& corpus, const std::string& dir) {
    const size_t size = static_cast<size_t>(std::stoul(sizeMb)) << 20;
    const std::vector<std::string> pages = Pages(corpus);
    const std::pair<const char*, const char*> versions[] = {{"orig.html", "base/"}, {"user.html", "user/"}, {"new.html", "new/"}};
    std::string texts[3];
    for (size_t round = 0; texts[0].size() < size && !pages.empty(); ++round) {
        for (const std::string& p : pages) {
            for (int k = 0; k < 3; ++k) {
                auto bytes = fs::ReadFile(path::Join(corpus, versions[k].second + p));
                if (!bytes)
                    return 1;
                texts[k] += *bytes;
            }
            if (texts[0].size() >= size)
                break;
        }
    }
    for (int k = 0; k < 3; ++k)
        if (!fs::WriteFileAtomic(path::Join(dir, versions[k].first), texts[k]))
            return 1;
    return 0;
}

int Document(const std::string& corpus, const std::string& file) {
    fs::TempDir out("korsite-perf");
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    if (!PrepareSite(corpus, out.path(), doc.m_items))
        return 1;
    uint64_t texts = 0;
    for (const auto& item : doc.m_items)
        texts += SourceBytes(*item);
    auto start = std::chrono::steady_clock::now();
    if (!doc.OnSaveDocument(file))
        return 1;
    const double save = Seconds(start);
    CKorSiteUpgraderDoc again(&job);
    start = std::chrono::steady_clock::now();
    if (!again.LoadDocument(file) || again.m_items.size() != doc.m_items.size())
        return 1;
    const double open = Seconds(start);
    std::printf("document %llu bytes, texts %llu bytes, save %.3f s, open %.3f s\n",
                static_cast<unsigned long long>(std::filesystem::file_size(file)),
                static_cast<unsigned long long>(texts), save, open);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "site")
        return Site(a[1]);
    if (a.size() == 3 && a[0] == "template")
        return Template(a[1], a[2]);
    if (a.size() == 4 && a[0] == "corpus-template")
        return CorpusTemplate(a[1], a[2], a[3]);
    if (a.size() == 3 && a[0] == "document")
        return Document(a[1], a[2]);
    std::fprintf(stderr, "usage: upgrader_perf site CORPUS | template SIZE_MB DIR | corpus-template SIZE_MB CORPUS DIR | "
                         "document CORPUS FILE\n");
    return 2;
}
