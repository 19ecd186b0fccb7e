// storlane-host run-upgrader and demo: start the site upgrader as the host does,
// and build a small site with an upgrade job to show it at work.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/document/reviewcounts.h"

namespace kor::host {

namespace {

constexpr const char* kUpgraderName = "KorSiteUpgrader";
constexpr const char* kDemoSite = "DemoShop";
constexpr const char* kDemoOriginalVersion = "6.5.0";

constexpr const char* kRunUpgraderUsage =
    "usage: storlane-host [--home DIR] run-upgrader --site S [ARGS...]\n"
    "       storlane-host [--home DIR] run-upgrader --document FILE.ksu\n"
    "Starts KorSiteUpgrader as the site builder does, with the home's registry and data source:\n"
    "  --site S          upgrade site S: the upgrader gets /s:S followed by ARGS (for example /c,\n"
    "                    which makes it say that the site builder must be restarted)\n"
    "  --document FILE   open an upgrade document (what the desktop runs for a .ksu file): the\n"
    "                    upgrader opens it for the site whose upgrade job names it\n"
    "Environment: KOR_UPGRADER names the upgrader program (default: beside storlane-host, else in\n"
    "the installed libexec/storlane folder).\n"
    "Exit status: the upgrader's (0 finished, or its window was closed; 1 failed or cancelled),\n"
    "128+N when it was ended by signal N; 1 when no upgrade job names the document; 2 usage\n"
    "error, or the upgrader cannot be found or started.\n";

constexpr const char* kDemoUsage =
    "usage: storlane-host [--home DIR] demo upgrade [--answers LIST | --interactive | --screenshot DIR]\n"
    "Builds the demo site DemoShop in the home (an old and a new theme, a site whose user edited\n"
    "templates and Perl scripts), writes its upgrade job and runs KorSiteUpgrader on it, then\n"
    "prints the rows' outcomes, the document, the script changes log and every message box.\n"
    "  (none)           answer Yes to the review question; with a display the review window\n"
    "                   opens, without one pictures of it are saved in <home>/screenshots\n"
    "  --answers LIST   answers to the upgrader's message boxes, in order, no window (e.g. yes,no)\n"
    "  --interactive    let the upgrader show its own boxes and window\n"
    "  --screenshot DIR review the merges through the review window's scripted run (see\n"
    "                   storlane-host review) and save pictures of it in DIR: a merged file, the\n"
    "                   conflict, each way of deciding it (taken back), a larger font, the window\n"
    "                   640 pixels wide; the merged conflict is printed into DIR/contact-merged.pdf\n"
    "                   (offscreen when there is no display)\n"
    "Exit status: the upgrader's (see run-upgrader), 1 when the demo site cannot be built,\n"
    "2 usage error.\n";

std::string InstalledVersion(const HostEnv& env) {
    return reg::Hive(env.hivePath())
        .GetStringOr(reg::Root::LocalMachine,
                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7", "DisplayVersion",
                     "");
}

// ------------------------------------------------------------------ the demo site

struct DemoFile {
    const char* name;     // path below each version's folder
    bool script;
    const char* oldText;  // as the old theme shipped it
    const char* userText; // as the user left it (nullptr: the old text)
    const char* newText;  // as the new theme ships it
};

// index.html: untouched by the user (new theme copied); product.html: edited by
// the user and changed by the theme elsewhere (a merge: the user reviews it);
// contact.html: the user and the theme changed the same line (a conflict); about.html:
// edited by the user, unchanged by the theme (kept); order.pl: a script the user
// changed (replaced, and logged); search.pl: a script the user left alone.
std::string ProductPage(const char* heading, const char* price3, const char* footer, const char* head) {
    std::string page = std::string("<html>\n<head><title>Products</title>") + head + "</head>\n<body>\n<h2>" + heading +
                       "</h2>\n<ul>\n";
    for (int i = 1; i <= 12; ++i)
        page += str::Format("<li>Product %d: %s</li>\n", i, i == 3 ? price3 : "10.00");
    return page + "</ul>\n<p>" + footer + "</p>\n</body>\n</html>\n";
}

const std::string kProductOld = ProductPage("Products", "10.00", "Footer", "");
const std::string kProductUser = ProductPage("Our finest products", "8.50 (sale)", "Footer", "");
const std::string kProductNew =
    ProductPage("Products", "10.00", "Footer (c) Korvane", "<link rel=\"stylesheet\" href=\"shop.css\">");

const DemoFile kDemoFiles[] = {
    {"index.html", false,
     "<html>\n<head><title>Welcome</title></head>\n<body>\n<h1>Our shop</h1>\n<p>Hello</p>\n</body>\n</html>\n", nullptr,
     "<html>\n<head><title>Welcome</title><link rel=\"stylesheet\" href=\"shop.css\"></head>\n<body>\n"
     "<h1>Our shop</h1>\n<p>Hello</p>\n</body>\n</html>\n"},
    {"product.html", false, kProductOld.c_str(), kProductUser.c_str(), kProductNew.c_str()},
    {"contact.html", false,
     "<html>\n<body>\n<h2>Contact us</h2>\n<p>Call 01234 567</p>\n<p>Open 9 to 5</p>\n<p>Write to us</p>\n</body>\n"
     "</html>\n",
     "<html>\n<body>\n<h2>Contact us</h2>\n<p>Call 09876 543, ask for Anna</p>\n<p>Open 9 to 5</p>\n<p>Write to us</p>\n"
     "</body>\n</html>\n",
     "<html>\n<body>\n<h2>Contact us</h2>\n<p>Phone: 01234 567 (9 to 5)</p>\n<p>Open 9 to 5</p>\n"
     "<p>Write to us at shop@example.com</p>\n</body>\n</html>\n"},
    {"about.html", false, "<html>\n<body>\n<p>About us</p>\n</body>\n</html>\n",
     "<html>\n<body>\n<p>About us: a family shop since 1990</p>\n</body>\n</html>\n",
     "<html>\n<body>\n<p>About us</p>\n</body>\n</html>\n"},
    {"scripts/order.pl", true,
     "#!/usr/bin/perl\nuse strict;\nmy $tax = 0.2;\nprint \"order\\n\";\nexit 0;\n",
     "#!/usr/bin/perl\nuse strict;\nmy $tax = 0.2;\nmy $shipping = 5;\nprint \"order\\n\";\nexit 0;\n",
     "#!/usr/bin/perl\nuse strict;\nuse warnings;\nmy $tax = 0.21;\nprint \"order\\n\";\nexit 0;\n"},
    {"scripts/search.pl", true, "#!/usr/bin/perl\nprint \"search\\n\";\n", nullptr,
     "#!/usr/bin/perl\nuse strict;\nprint \"search\\n\";\n"},
};

bool WriteDemoFile(const std::string& path, const std::string& text) {
    if (Status s = fs::MakeDirs(path::Parent(path)); !s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return false;
    }
    if (Status s = fs::WriteFileAtomic(path, text); !s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return false;
    }
    return true;
}

// Builds <sites>/DemoShop afresh (theme-old, theme-new, backup, site) and writes
// the job and its file rows, replacing an earlier demo job. Returns the job id.
int64_t BuildDemo(const HostEnv& env, std::string& document) {
    const std::string root = path::Join(env.sitesDir(), kDemoSite);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    document = path::Join(root, "upgrade.ksu");
    auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName);
    db->Execute("DELETE FROM [UpgradeFiles] WHERE [nUpgradeID] IN (SELECT [nUpgradeID] FROM [UpgradeJobs] WHERE [sName] = ?)",
                {std::string(kDemoSite)});
    db->Execute("DELETE FROM [UpgradeJobs] WHERE [sName] = ?", {std::string(kDemoSite)});
    db->Execute("INSERT INTO [UpgradeJobs] ([sName], [nStatus], [sJobFileName], [sJobVersion]) VALUES (?, ?, ?, ?)",
                {std::string(kDemoSite), int64_t{1}, document, InstalledVersion(env)});
    const int64_t job = db->LastInsertId();
    for (const DemoFile& f : kDemoFiles) {
        const std::string oldPath = path::Join(root, std::string("theme-old/") + f.name);
        const std::string newPath = path::Join(root, std::string("theme-new/") + f.name);
        const std::string userPath = path::Join(root, std::string("backup/") + f.name);
        const std::string sitePath = path::Join(root, std::string("site/") + f.name);
        const std::string user = f.userText ? f.userText : f.oldText;
        if (!WriteDemoFile(oldPath, f.oldText) || !WriteDemoFile(newPath, f.newText) ||
            !WriteDemoFile(userPath, user) || !WriteDemoFile(sitePath, user))
            return -1;
        db->Execute("INSERT INTO [UpgradeFiles] ([nUpgradeID], [sNewVersionFile], [sOldVersionFile], [sUserFile], "
                    "[sUpgradeFile], [nStatus], [nUpgradeOptions]) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {job, newPath, oldPath, userPath, sitePath, int64_t{-1}, int64_t{f.script ? 1 : 0}});
    }
    reg::Hive hive(env.hivePath());
    if (Status s = hive.SetString(reg::Root::LocalMachine, std::string("Software\\Korvane\\Storlane7\\Sites\\") + kDemoSite,
                                  "OriginalVersion", kDemoOriginalVersion);
        !s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return -1;
    }
    return job;
}

// The job's status as the upgrader leaves it: 3 once every file is settled; any
// other value is the host's own and means the upgrade goes on at the next start.
const char* JobStatusText(int64_t n) {
    switch (n) {
        case -1: return "not found";
        case 0: return "invalidated by a newer theme";
        case 3: return "done";
        default: return "not finished, continues at the next start";
    }
}

const char* FileStatusText(int64_t n) {
    switch (n) {
        case 0: return "awaiting approval (merge proposed)";
        case 1: return "settled by copying one version";
        case 2: return "upgraded";
        case 3: return "new file copied";
        default: return "not processed";
    }
}

// The items of the upgrade document, read back as the upgrader wrote them; empty
// when there is none (an upgrade that was cancelled).
std::vector<std::unique_ptr<upgrader::CTemplateUpgrade>> ReadDocumentItems(const std::string& document) {
    std::vector<std::unique_ptr<upgrader::CTemplateUpgrade>> items;
    if (!fs::Exists(document)) return items;
    // Read quietly: the boxes and progress of this reading are nobody's business.
    ::unsetenv("KOR_UI_ANSWERS");
    ::unsetenv("KOR_UI_LOG");
    upgrader::CUpgradeJob job;
    upgrader::CKorSiteUpgraderDoc doc(&job);
    if (doc.LoadDocument(document)) items = std::move(doc.m_items);
    return items;
}

// One file's outcome as a person would put it: merged, conflict or settled, and
// whether the new version replaced the user's edit.
std::string OutcomeText(const upgrader::CTemplateUpgrade* item, int64_t status, const std::string& userFile) {
    if (item == nullptr) return status == 0 ? "awaiting review" : FileStatusText(status);
    const upgrader::ItemOutcome o = upgrader::OutcomeOf(*item);
    std::string text = upgrader::OutcomeName(o.kind);
    if (o.kind != upgrader::ItemOutcome::Kind::kSettled)
        text += ": " + upgrader::FileReviewText(upgrader::CountFile(*item)) + ", awaiting your review";
    else if (!item->m_log.empty())
        text += ": " + item->m_log.back();
    if (o.bEditReplaced) text += " Your edit was replaced by the new version; your copy: " + userFile;
    return text;
}

void PrintOutcome(const HostEnv& env, int64_t job, const std::string& document, const std::string& uiLog) {
    auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName);
    auto jobs = db->Query("SELECT [nStatus] FROM [UpgradeJobs] WHERE [nUpgradeID] = ?", {job});
    const int64_t jobStatus = jobs.empty() ? -1 : odbc::FieldInt(jobs[0][0]);
    const auto items = ReadDocumentItems(document);
    const auto itemOf = [&](int64_t id) -> const upgrader::CTemplateUpgrade* {
        for (const auto& item : items)
            if (item->m_nID == id) return item.get();
        return nullptr;
    };
    const auto rows = db->Query("SELECT [nID], [nStatus], [nUpgradeOptions], [sUpgradeFile], [sUserFile] FROM "
                                "[UpgradeFiles] WHERE [nUpgradeID] = ? ORDER BY [nID]",
                                {job});
    int replaced = 0, toReview = 0, conflicts = 0;
    std::vector<std::string> lines;
    for (const auto& r : rows) {
        const upgrader::CTemplateUpgrade* item = itemOf(odbc::FieldInt(r[0]));
        const int64_t status = odbc::FieldInt(r[1]);
        if (item) {
            const upgrader::ItemOutcome o = upgrader::OutcomeOf(*item);
            replaced += o.bEditReplaced;
            toReview += o.kind != upgrader::ItemOutcome::Kind::kSettled;
            conflicts += o.kind == upgrader::ItemOutcome::Kind::kConflict;
        } else if (status == 0) {
            ++toReview;
        }
        lines.push_back(str::Format("  file %s  %-8s %s\n      %s", odbc::FieldText(r[0]).c_str(),
                                    (odbc::FieldInt(r[2]) & 1) ? "script" : "template", odbc::FieldText(r[3]).c_str(),
                                    OutcomeText(item, status, odbc::FieldText(r[4])).c_str()));
    }
    // "All files upgraded" only when no edit of the user's was replaced on the way.
    std::string summary;
    if (toReview > 0)
        summary = str::Format(" (%d file%s await%s your review, %d with conflicts)", toReview, toReview == 1 ? "" : "s",
                              toReview == 1 ? "s" : "", conflicts);
    else if (replaced > 0)
        summary = str::Format(" (all files settled; %d of your edits replaced by the new version, your copies are in "
                              "the backup)", replaced);
    else if (jobStatus == 3)
        summary = " (all files upgraded)";
    std::printf("upgrade job %lld, %s: status %lld%s\n", static_cast<long long>(job), JobStatusText(jobStatus),
                static_cast<long long>(jobStatus), summary.c_str());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    std::printf("document: %s%s\n", document.c_str(), fs::Exists(document) ? "" : " (not written)");
    const std::string log =
        path::Join(path::Join(env.sitesDir(), kDemoSite), "site/scripts/ScriptUpgrades " + InstalledVersion(env) + ".log");
    std::printf("script changes log: %s%s\n", log.c_str(), fs::Exists(log) ? "" : " (not written)");
    if (!uiLog.empty()) {
        std::printf("message boxes (%s):\n", uiLog.c_str());
        if (auto text = fs::ReadFile(uiLog))
            for (const std::string& line : str::Split(*text, '\n'))
                if (!line.empty()) std::printf("  %s\n", line.c_str());
    }
}

// The review the demo shows in pictures, done by the review window's scripted run:
// a merged file, the conflict beside the user's version and under its labels,
// each way of deciding it (taken back: the pictures decide nothing for the user),
// a larger font, the narrowest window, and the merged file printed into a PDF.
std::string DemoReviewActions(const std::string& dir) {
    std::string pdf = path::Join(dir, "contact-merged.pdf");
    std::string escaped;
    for (const char c : pdf) escaped += c == ',' ? std::string("\\,") : std::string(1, c);
    return "view:original-site,file:product.html,next-change,shot:review-merged,"
           "file:contact.html,shot:review-conflict,"
           "view:upgraded-site,shot:review-conflict-upgraded-site,"
           "take:user,shot:review-use-my-version,undo,"
           "take:both,shot:review-use-both,undo,"
           "font:13,shot:review-font-13,font:10,"
           "view:original-site,size:640x480,shot:review-640px,print:" + escaped;
}

size_t CountPictures(const std::string& dir) {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        n += e.path().extension() == ".png";
    return n;
}

bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

// The site of the newest job whose upgrade document is `document` (compared as real
// paths), preferring jobs of the installed host version; "" when no job names it.
std::string SiteOfDocument(const HostEnv& env, const std::string& document) {
    std::error_code ec;
    const auto wanted = std::filesystem::weakly_canonical(document, ec);
    if (ec) return {};
    auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName);
    std::string site;
    bool sameVersion = false;
    const std::string version = InstalledVersion(env);
    for (const auto& r : db->Query("SELECT [sName], [sJobFileName], [sJobVersion] FROM [UpgradeJobs] ORDER BY [nUpgradeID]")) {
        const auto named = std::filesystem::weakly_canonical(odbc::FieldText(r[1]), ec);
        if (ec || named != wanted) continue;
        const bool current = odbc::FieldText(r[2]) == version;
        if (current || !sameVersion) {
            site = odbc::FieldText(r[0]);
            sameVersion = current;
        }
    }
    return site;
}

// Not the upgrader's own 0 or 1: it could not be run at all.
constexpr int kExitNoUpgrader = 2;

int RunUpgrader(const HostEnv& env, const Args& argv) {
    const std::string program = UpgraderProgram();
    if (program.empty()) {
        std::fprintf(stderr, "storlane-host: %s not found beside storlane-host nor in its install folder\n",
                     kUpgraderName);
        return kExitNoUpgrader;
    }
    proc::Options options;
    options.capture = false;
    options.setEnv = env.childEnv();
    Result<proc::Outcome> r = proc::Run(program, argv, options);
    if (!r) {
        std::fprintf(stderr, "storlane-host: cannot start %s: %s\n", program.c_str(), r.error().message.c_str());
        return kExitNoUpgrader;
    }
    return r->signal != 0 ? 128 + r->signal : r->exitCode;
}

int OpenDocument(const HostEnv& env, const std::string& document) {
    std::string site;
    try {
        site = SiteOfDocument(env, document);
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return kExitFailed;
    }
    if (site.empty()) {
        std::fprintf(stderr, "storlane-host: no upgrade job in %s names the document %s\n", env.home().c_str(),
                     document.c_str());
        return kExitFailed;
    }
    // A document named before /s: is still opened, for that site's job. An absolute
    // path never reads as a flag.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(document, ec).string();
    return RunUpgrader(env, {ec ? document : absolute, "/s:" + site});
}

}  // namespace

int CmdRunUpgrader(HostEnv& env, const Args& args) {
    if (!args.empty() && (IsHelpFlag(args[0]) || IsVersionFlag(args[0]))) return *AnswerHelp(args, kRunUpgraderUsage);
    std::string site, document;
    Args rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        if ((args[i] == "--site" || args[i] == "--document") && !hasValue)
            return UsageError("run-upgrader: " + args[i] + " needs a value", kRunUpgraderUsage);
        if (args[i] == "--site" && site.empty()) site = args[++i];
        else if (args[i] == "--document" && document.empty()) document = args[++i];
        else rest.push_back(args[i]);
    }
    if (!document.empty()) {
        if (!site.empty() || !rest.empty())
            return UsageError("run-upgrader: --document takes no other arguments, not '" +
                                  (rest.empty() ? std::string("--site") : rest[0]) + "'",
                              kRunUpgraderUsage);
        return OpenDocument(env, document);
    }
    if (site.empty()) return UsageError("run-upgrader: --site S is missing", kRunUpgraderUsage);
    Args argv{"/s:" + site};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return RunUpgrader(env, argv);
}

int CmdDemo(HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kDemoUsage)) return *rc;
    if (args.empty() || args[0] != "upgrade")
        return UsageError(args.empty() ? "demo: upgrade is missing" : "demo: unknown demo '" + args[0] + "'", kDemoUsage);
    std::string answers = "yes";
    bool answersGiven = false;
    bool interactive = false;
    std::string screenshots;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--answers" && i + 1 < args.size()) {
            answers = args[++i];
            answersGiven = true;
        } else if (args[i] == "--interactive") {
            interactive = true;
        } else if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshots = args[++i];
        } else {
            return UsageError("demo upgrade: unexpected argument '" + args[i] + "'", kDemoUsage);
        }
    }
    // The main job by default: the review, in its window, or in pictures of it.
    if (!answersGiven && !interactive && screenshots.empty() && std::getenv("KOR_UI_ANSWERS") == nullptr) {
        if (HaveDisplay()) interactive = true;
        else screenshots = path::Join(env.home(), "screenshots");
    }
    if (!screenshots.empty()) {
        // The window must open, so nothing may answer for the user; without a display
        // it is drawn offscreen, where every box takes its default: Yes to review.
        if (Status made = fs::MakeDirs(screenshots); !made) {
            std::fprintf(stderr, "storlane-host: cannot create %s: %s\n", screenshots.c_str(),
                         made.error().message.c_str());
            return 2;
        }
        interactive = true;
        ::unsetenv("KOR_UI_ANSWERS");
        ::setenv("KOR_UPGRADER_SCREENSHOTS", screenshots.c_str(), 1);
        ::setenv("KOR_UPGRADER_PRESS", DemoReviewActions(screenshots).c_str(), 1);
        ::setenv("KOR_UPGRADER_MIN_STAGE_SECONDS", "0", 0);
        if (!HaveDisplay()) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    if (int rc = CmdInit(env, {}); rc != 0) return rc;
    std::string document;
    int64_t job = -1;
    try {
        job = BuildDemo(env, document);
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return 1;
    }
    if (job < 0) return 1;
    std::string uiLog;
    if (!interactive && std::getenv("KOR_UI_ANSWERS") == nullptr) {
        // Nobody is there to answer: the boxes are answered from the list and logged,
        // and the stage texts need not stay on screen.
        uiLog = path::Join(env.home(), "demo-ui.log");
        (void)fs::WriteFileAtomic(uiLog, "");
        ::setenv("KOR_UI_ANSWERS", answers.c_str(), 1);
        ::setenv("KOR_UI_LOG", uiLog.c_str(), 1);
        ::setenv("KOR_UPGRADER_MIN_STAGE_SECONDS", "0", 0);
    } else if (const char* log = std::getenv("KOR_UI_LOG")) {
        uiLog = log;
    }
    std::printf("demo site %s: job %lld, running %s /s:%s\n", kDemoSite, static_cast<long long>(job), kUpgraderName,
                kDemoSite);
    std::fflush(stdout);
    const int rc = CmdRunUpgrader(env, {"--site", kDemoSite});
    ::unsetenv("KOR_UPGRADER_PRESS");
    std::printf("upgrader exit status %d\n", rc);
    try {
        PrintOutcome(env, job, document, uiLog);
        if (!screenshots.empty())
            std::printf("pictures of the review window: %s (%zu PNG files)\n", screenshots.c_str(),
                        CountPictures(screenshots));
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return 1;
    }
    return rc;
}

}  // namespace kor::host
