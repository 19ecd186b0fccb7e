// ScriptVariables: the two name indexes, the ordered list and the use counts.
#include "netwizard/probes/scriptvariables.h"

#include <algorithm>

namespace kor::netwizard {

ScriptVariables::ScriptVariables() {
    // Both name indexes start with room for 97 buckets.
    for (auto& index : m_index) index.rehash(97);
}

void ScriptVariables::Set(const std::string& name, const std::string& value, int kind, bool hidden,
                          bool keepExisting) {
    // This runs even when keepExisting leaves the stored value alone, so LongestValueLength can
    // exceed every value actually held.
    m_longest = std::max(m_longest, value.size());
    // Kinds other than 0 and 1 skip the duplicate check and always append an entry.
    if (kind == 0 || kind == 1) {
        auto it = m_index[kind].find(name);
        if (it != m_index[kind].end()) {
            if (!keepExisting) {
                it->second->value = value;
                it->second->hidden = hidden;
            }
            return;
        }
    }
    // A deque's emplace_back never moves existing elements, so the pointers in m_ordered and
    // m_index stay valid.
    Entry& e = m_entries.emplace_back(Entry{name, value, kind, hidden, 0});
    // A replaced value keeps the entry's first position in the ordered list.
    if (kind == 0) m_ordered.push_back(&e);
    if (kind == 0 || kind == 1) m_index[kind].emplace(name, &e);
}

bool ScriptVariables::Lookup(const std::string& name, int kind, std::string& value) {
    if (kind != 0 && kind != 1) return false;
    auto it = m_index[kind].find(name);
    if (it == m_index[kind].end()) return false;
    Entry& e = *it->second;
    // Hidden entries are counted too, although their value is not copied out.
    ++e.useCount;
    if (!e.hidden) value = e.value;
    return true;
}

std::vector<const ScriptVariables::Entry*> ScriptVariables::Ordered() const {
    return {m_ordered.begin(), m_ordered.end()};
}

const ScriptVariables::Entry* ScriptVariables::Find(const std::string& name, int kind) const {
    if (kind != 0 && kind != 1) return nullptr;
    auto it = m_index[kind].find(name);
    return it == m_index[kind].end() ? nullptr : it->second;
}

}  // namespace kor::netwizard
