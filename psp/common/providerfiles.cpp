// Provider files: filtered copies into the site with backup and restore.
#include "psp/common/providerfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "psp/common/settingsfile.h"

namespace kor::psp {

std::string FilteredCopy(std::string_view source, std::string_view targetName, bool withSum) {
    std::string kept;
    kept.reserve(source.size());
    uint32_t sum = 0;
    for (char c : source) {
        if (c == '\0' || c == '\r') continue;
        kept += c;
        sum += static_cast<unsigned char>(c);
    }
    if (!withSum || targetName.find(".htm") != std::string_view::npos) return kept;
    return str::Format("%u;\n", sum) + kept;
}

void ShowFileError(const std::string& path, int errnoValue, const std::string& caption) {
    std::string text;
    switch (errnoValue) {
    case ENOENT: text = str::Format("%s was not found.", path.c_str()); break;
    case EACCES:
    case EPERM: text = str::Format("Access to %s was denied.", path.c_str()); break;
    case ENOSPC: text = str::Format("The disk is full while accessing %s.", path.c_str()); break;
    default: text = str::Format("An unknown error occurred while accessing %s.", path.c_str());
    }
    ui::Current().MessageBox(text, caption, ui::Buttons::Ok, ui::Icon::Error);
}

namespace {

// A fresh, unused name "korcXXXXXX" in the site directory, or "" when none can be made.
std::string UniqueBackupName(const std::string& siteDir) {
    std::string pattern = path::Join(siteDir.empty() ? "." : siteDir, "korcXXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) return {};
    close(fd);
    return std::string(buf.data());
}

bool SameBytes(const std::string& a, const std::string& b) {
    auto x = fs::ReadFile(a);
    auto y = fs::ReadFile(b);
    return x && y && *x == *y;
}

// Brings the source into the site from the OCCUpgrade folder when it is missing there.
bool EnsureSource(const std::string& source, const std::string& sourceName, const ProviderFilesContext& ctx) {
    if (fs::Exists(source)) return true;
    const std::string upgrade = SitePath(UpgradeDirectory(ctx.siteDir), "", sourceName);
    auto bytes = fs::ReadFile(upgrade);
    if (!bytes) return false;
    return fs::WriteFileAtomic(source, FilteredCopy(*bytes, sourceName, false)).ok();
}

bool InstallOne(const std::string& targetName, const std::string& sourceName, const ProviderFilesContext& ctx) {
    const std::string target = SitePath(ctx.siteDir, ctx.subDirectory, targetName);
    const std::string source = SitePath(ctx.siteDir, ctx.subDirectory, sourceName);
    if (!EnsureSource(source, sourceName, ctx)) return false;
    // A file that is its own source is already in place; copying it onto itself
    // would move it away first and add one more sum line each time.
    if (source == target) return true;

    std::string backup;
    if (fs::Exists(target)) {
        backup = UniqueBackupName(ctx.siteDir);
        if (!backup.empty() && std::rename(target.c_str(), backup.c_str()) != 0) {
            std::remove(backup.c_str());
            backup.clear();
        }
    }
    auto restore = [&] {
        if (!backup.empty()) std::rename(backup.c_str(), target.c_str());
    };

    auto bytes = fs::ReadFile(source);
    // The replaced file is the backup now: the new one takes its mode (a script keeps
    // its execute bits).
    if (!bytes || !fs::WriteFileAtomic(target, FilteredCopy(*bytes, targetName), backup).ok()) {
        restore();
        return false;
    }
    if (backup.empty()) return true;
    if (SameBytes(target, backup)) {
        // Unchanged: the old file goes back so that it keeps its dates.
        if (std::remove(target.c_str()) != 0 || std::rename(backup.c_str(), target.c_str()) != 0) {
            const int err = errno;
            restore();
            ShowFileError(target, err, ctx.caption);
            return false;
        }
        return true;
    }
    if (std::remove(backup.c_str()) != 0) {
        ShowFileError(backup, errno, ctx.caption);
        return false;
    }
    return true;
}

void ShowMissing(const std::string& list, const ProviderFilesContext& ctx) {
    const std::string text = str::ReplaceAll(ctx.missingText, "%s", list);
    ui::Current().MessageBox(text, ctx.caption, ui::Buttons::Ok, ui::Icon::Warning);
}

}  // namespace

int InstallProviderFiles(const ProviderFilesMap& files, const ProviderFilesContext& ctx) {
    std::string failed;
    for (const auto& [target, source] : files)
        if (!InstallOne(target, source, ctx)) failed += source + "\n";
    if (failed.empty()) return 0;
    ShowMissing(failed, ctx);
    return -1;
}

bool CheckProviderFilesPresent(const ProviderFilesMap& files, const ProviderFilesContext& ctx) {
    std::string missing;
    for (const auto& entry : files)
        if (!fs::Exists(SitePath(ctx.siteDir, ctx.subDirectory, entry.second))) missing += entry.second + "\n";
    if (missing.empty()) return true;
    ShowMissing(missing, ctx);
    return false;
}

}  // namespace kor::psp
