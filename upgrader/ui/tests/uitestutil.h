// Helpers of the window tests: the offscreen application, a private registry hive,
// and upgrade items merged from three small texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader::views::test {

// The QApplication of the test program (offscreen), made on first use; also points
// the registry at a hive file of this test program.
void EnsureApp();

// Files in a private folder.
class Scratch {
public:
    Scratch() : m_dir("korsite-ui-test") {}
    std::string Path(const std::string& name) const;
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    fs::TempDir m_dir;
};

// A merged item: orig, user and new texts of `name` (its extension chooses markup
// or plain text), compared as if the user had chosen to review merges. The
// upgraded file is "site_<name>" in the scratch folder.
std::unique_ptr<CTemplateUpgrade> MakeItem(const Scratch& s, const std::string& name, const std::string& orig,
                                           const std::string& user, const std::string& neu, long id = 1);

// The states of the item's merged chunks, in order.
std::vector<int> States(const CTemplateUpgrade& item);

// "state:text" per chunk of a list, for readable failures.
std::string Describe(const ChunkList& list);

}  // namespace kor::upgrader::views::test
