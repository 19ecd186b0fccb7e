// The upgrade document loader on any bytes. A document either fails to load, leaving
// an empty document, or loads into one that writes out, and what it writes loads
// back and writes out the same bytes again.
//
// The host version is empty here (no registry), so seeds are documents written for
// an empty host version, and the loader reads them whole. Those named version-7-* are
// written by the current document writer (they end with their checksum; one has a
// changed text and must fail); the others are of earlier document versions, still
// read, as the site owners' older documents are.
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzzutil.h"
#include "platform/archive/archive.h"
#include "platform/paths.h"
#include "upgrader/document/korsiteupgraderdoc.h"

using namespace kor;
using namespace kor::upgrader;

namespace {

bool Setup() {
    fuzz::SilenceMessageBoxes();
    ::setenv("KOR_REGISTRY", path::Join(fuzz::Scratch(), "no-such-hive.reg").c_str(), 1);
    return true;
}

std::string Written(CKorSiteUpgraderDoc& doc) {
    archive::Archive ar;
    doc.Serialize(ar);
    return ar.Buffer();
}

bool Load(CKorSiteUpgraderDoc& doc, const std::string& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return doc.LoadDocument(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    g_nUserChoice = kChoiceNotAsked;
    const std::string file = path::Join(fuzz::Scratch(), "fuzz.ksu");
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    if (!Load(doc, file, std::string_view(reinterpret_cast<const char*>(data), size))) {
        KOR_FUZZ_CHECK(doc.m_items.empty() && doc.m_pCurrent == nullptr, "a failed load leaves an empty document");
        return 0;
    }
    const std::string first = Written(doc);
    CKorSiteUpgraderDoc again(&job);
    KOR_FUZZ_CHECK(Load(again, file, first), "a document the loader accepted writes out a loadable one");
    KOR_FUZZ_CHECK(Written(again) == first, "writing a loaded document again gives the same bytes");
    return 0;
}
