// The caption of the site upgrader's own message boxes, the question the merge
// asks included.
#pragma once

namespace kor::upgrader {

inline constexpr const char* kAppCaption = "KorSiteUpgrader";

}  // namespace kor::upgrader
