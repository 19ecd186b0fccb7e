// The help topic file, read once from the copy built into the library.
//
// Format: one topic a line, "0xID<TAB>TEXT"; "\n" in TEXT is a line break; lines
// starting with "#" and empty lines are comments.
#include "netwizard/frame/contexthelp.h"

#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/strings.h"

namespace kor::netwizard {

// Generated from netwizard/res/NetSetupWizard.txt by the build.
extern const unsigned char kHelpTopicFile[];

namespace {

std::map<uint32_t, std::string> ParseTopics(std::string_view file) {
    std::map<uint32_t, std::string> topics;
    for (const std::string& raw : str::Split(file, '\n')) {
        const std::string line = str::TrimRight(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 16);
        if (end != line.c_str() + tab) continue;
        topics[static_cast<uint32_t>(id)] = str::ReplaceAll(str::Trim(line.substr(tab + 1)), "\\n", "\n");
    }
    return topics;
}

const std::map<uint32_t, std::string>& Topics() {
    static const std::map<uint32_t, std::string> topics = ParseTopics(reinterpret_cast<const char*>(kHelpTopicFile));
    return topics;
}

}  // namespace

std::string HelpTopicText(uint32_t helpId) {
    const auto it = Topics().find(helpId);
    return it == Topics().end() ? std::string() : it->second;
}

std::string ContextHelpText(int dialogId, const PageControl& control) {
    if (!control.TakesInput()) return kNoHelpTopic;
    std::string text = HelpTopicText(HelpContextId(dialogId, control.id));
    return text.empty() ? std::string(kNoHelpTopic) : text;
}

}  // namespace kor::netwizard
