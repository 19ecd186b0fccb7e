// The built-in catalogue of the host's template files: number, file name and a
// one-line description of what each template is for.
#pragma once

#include <span>
#include <string>
#include <unordered_map>

namespace kor::upgrader {

struct TemplateCatalogueRow {
    int nTemplate;           // the host's template number
    unsigned nTextID;        // string-table id of the description, 0 = none
    const char* pszFileName; // the key, compared exactly (case-sensitive)
};

// The upgrader's string-table texts of the catalogue; "" for an id with no text.
std::string LoadCatalogueString(unsigned nTextID);

// Lookups over a row table. The maps are built from the rows, in order, on the
// first lookup (a later row with the same key replaces an earlier one) and are
// never rebuilt. Single-threaded, like the rest of the upgrader.
class CTemplateCatalogue {
public:
    // Every row of the host's templates, in catalogue order.
    static std::span<const TemplateCatalogueRow> AllRows();
    // The program-wide catalogue over AllRows().
    static const CTemplateCatalogue& Instance();

    explicit CTemplateCatalogue(std::span<const TemplateCatalogueRow> rows = AllRows());

    // The description of a file name; "" when the name is not a key, its id is 0
    // or the id has no text. Looked up in the string table at each call.
    std::string GetTemplateDescription(const std::string& strFileName) const;
    // The template number of a file name, -1 when the name is not a key.
    int GetTemplateNumber(const std::string& strFileName) const;
    // The file name / its description for a template number; "" when unknown.
    std::string GetTemplateName(int nTemplate) const;
    std::string GetTemplateDescription(int nTemplate) const;

    // How many times the maps were built (0 before the first lookup, then 1).
    int BuildCount() const { return m_nBuilds; }

private:
    void EnsureBuilt() const;

    std::span<const TemplateCatalogueRow> m_rows;
    mutable std::unordered_map<int, std::string> m_nameByNumber;
    mutable std::unordered_map<std::string, unsigned> m_textIdByName;
    mutable std::unordered_map<std::string, int> m_numberByName;
    mutable int m_nBuilds = 0;
};

// Shorthand for CTemplateCatalogue::Instance().GetTemplateDescription(name).
std::string GetTemplateDescription(const std::string& strFileName);

}  // namespace kor::upgrader
