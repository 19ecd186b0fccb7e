// The upgrader's command line on any parameters (NUL-separated in the input): the
// pre-check and the framework's parser with the upgrader's /s: and /c.
#include <string>
#include <vector>

#include "fuzz/fuzzutil.h"
#include "platform/strings.h"
#include "upgrader/job/commandline.h"

using namespace kor::upgrader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> params;
    for (std::string_view p : kor::fuzz::Split(data, size, '\0', 64)) params.emplace_back(p);
    const CommandLineRequest request = CheckCommandLine(params);
    if (request.kind == CommandLineRequest::UsageError)
        KOR_FUZZ_CHECK(request.argument.rfind("--", 0) == 0, "a usage error names a -- parameter");
    CUpgraderCommandLineInfo info;
    ParseCommandLine(info, params);
    KOR_FUZZ_CHECK(info.m_strSite == kor::str::Trim(info.m_strSite), "the site name is trimmed");
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen)
        KOR_FUZZ_CHECK(!info.m_strFileName.empty(), "opening names a file");
    if (info.m_bRestartNotice)
        KOR_FUZZ_CHECK(!params.empty() && params.back().size() == 2 && params.back()[1] == 'c', "/c counts only last");
    return 0;
}
