// The values filled into one test script: built fresh for each upload.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace kor::netwizard {

class ScriptVariables {
public:
    struct Entry {
        std::string name;
        std::string value;
        int kind = 0;
        bool hidden = false;
        int useCount = 0;  // successful look-ups
    };

    ScriptVariables();

    // Sets name's value in kind's index (0 or 1). An existing entry keeps its value
    // and hidden flag when keepExisting; otherwise they are replaced. A new kind-0
    // entry also joins the ordered list. Any other kind makes an entry that no
    // look-up finds. The longest value length is updated in every case.
    void Set(const std::string& name, const std::string& value, int kind = 0, bool hidden = false,
             bool keepExisting = false);

    // True when kind's index holds name; counts the use and copies the value into
    // value unless the entry is hidden (value is then left unchanged).
    bool Lookup(const std::string& name, int kind, std::string& value);

    // Kind-0 entries in the order they were first set.
    std::vector<const Entry*> Ordered() const;
    // The entry of name in kind's index, or null.
    const Entry* Find(const std::string& name, int kind) const;
    // The length of the longest value ever stored.
    size_t LongestValueLength() const { return m_longest; }

private:
    std::deque<Entry> m_entries;            // owns every entry; addresses stay put
    std::vector<Entry*> m_ordered;          // kind 0, insertion order
    std::unordered_map<std::string, Entry*> m_index[2];
    size_t m_longest = 0;
};

}  // namespace kor::netwizard
