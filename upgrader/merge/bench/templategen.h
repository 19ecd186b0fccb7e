// A synthetic template for the benchmarks: rows of a table with tags, text and
// comments, and sparse edits of the user (every 997th row) and the theme (every
// 1009th row), so that merging it costs what a real large page costs.
#pragma once

#include <string>

namespace kor::upgrader::bench {

// About `size` bytes; variant 0 is the original theme, 1 the user's file, 2 the new theme.
inline std::string MakeTemplate(size_t size, int variant) {
    std::string s = "<html>\r\n<body>\r\n<table class=\"grid\">\r\n";
    for (int row = 0; s.size() < size; ++row) {
        s += "  <tr id=\"r" + std::to_string(row) + "\">\r\n    <td class=\"c\">Cell " + std::to_string(row) +
             "</td><td>" + std::to_string(row * 7) + "</td>\r\n";
        if (row % 50 == 0)
            s += "    <!-- group " + std::to_string(row / 50) + "\r\n         spans lines -->\r\n";
        if (variant == 1 && row % 997 == 3)
            s += "    <td>user note " + std::to_string(row) + "</td>\r\n";
        if (variant == 2 && row % 1009 == 5)
            s += "    <td class=\"new\">theme " + std::to_string(row) + "</td>\r\n";
        s += "  </tr>\r\n";
    }
    return s + "</table>\r\n</body>\r\n</html>\r\n";
}

}  // namespace kor::upgrader::bench
