// The three-way template merge: loading, comparing, the settling rules, linking the
// chunks of the three versions and building the proposed merge.
#include "upgrader/merge/templateupgrade.h"

#include <algorithm>
#include <ctime>
#include <future>
#include <system_error>
#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/fileio.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/merge/caption.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {

// Shared by every item of a run: Decide asks the review question only while this is negative, so
// one answer serves each later item that needs a merge.
int g_nUserChoice = kChoiceNotAsked;

namespace {

// Function-local static, built on first use; holds the writer given to SetStatusWriter and stays
// empty until then.
CTemplateUpgrade::StatusWriter& Writer() {
    static CTemplateUpgrade::StatusWriter writer;
    return writer;
}

// Built on first use; empty until SetDescriptionLookup, and Init then leaves the description
// empty.
CTemplateUpgrade::DescriptionLookup& Lookup() {
    static CTemplateUpgrade::DescriptionLookup lookup;
    return lookup;
}

std::function<void()>& UpgradedHook() {
    static std::function<void()> hook;
    return hook;
}

// Empty until SetDiffToolPath; DiffToolPathInUse fills it with the default tool on first use.
std::string& ToolPath() {
    static std::string path;
    return path;
}

// The factory kClass hands to the archive, so that reading a document can create an upgrade before
// its Serialize runs.
std::unique_ptr<archive::Object> CreateUpgrade() { return std::make_unique<CTemplateUpgrade>(); }

// The part of a path after its last separator (either kind: the host's rows may
// still carry Windows separators).
std::string BareName(const std::string& path) {
    // Either separator counts: "a/b\\c.htm" gives "c.htm", and a path with no separator is
    // returned whole.
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Every bit of `bits` must be set, and a null chunk has none; with bits 0 any non-null chunk
// passes.
bool Has(const CTemplateChunk* c, int bits) { return c != nullptr && (c->m_nState & bits) == bits; }

}  // namespace

// Registered as schema 3; Serialize still reads schemas 1 and 2.
const archive::ClassInfo CTemplateUpgrade::kClass{"CTemplateUpgrade", 3, &CreateUpgrade};

// The local date and time in the environment's locale format, or a fixed text when the clock or
// the conversion fails; localtime_r keeps the conversion off shared static storage.
std::string CurrentDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return "Invalid DateTime";
    std::ostringstream os;
    // std::locale("") throws when the environment names a locale the library does not know.
    try {
        os.imbue(std::locale(""));
    } catch (const std::exception&) {
        // an unknown locale in the environment: the classic one
    }
    os << std::put_time(&local, "%x %X");
    return os.str();
}

void CTemplateUpgrade::SetStatusWriter(StatusWriter writer) { Writer() = std::move(writer); }

// Filled by the status writer with the data source's message when it refuses a status;
// UpdateStatusRecord clears it before each write, so a message always belongs to the latest call.
std::string& CTemplateUpgrade::StatusWriteFailure() {
    static std::string failure;
    return failure;
}
void CTemplateUpgrade::SetDescriptionLookup(DescriptionLookup lookup) { Lookup() = std::move(lookup); }
void CTemplateUpgrade::SetUpgradedHook(std::function<void()> hook) { UpgradedHook() = std::move(hook); }
void CTemplateUpgrade::SetDiffToolPath(std::string path) { ToolPath() = std::move(path); }

const std::string& CTemplateUpgrade::DiffToolPathInUse() {
    if (ToolPath().empty())
        ToolPath() = DefaultDiffTool();
    return ToolPath();
}

// False when no writer is set, as well as when the writer reports failure.
bool CTemplateUpgrade::UpdateStatusRecord(long nStatus) {
    const StatusWriter& writer = Writer();
    StatusWriteFailure().clear();
    return writer ? writer(m_nID, nStatus) : false;
}

// A status the data source refused (not a row the host deleted) fails the item with
// the data source's message: the next run settles it again.
bool CTemplateUpgrade::StatusRecorded(long nStatus) {
    // A false write with no message (including no writer at all) counts as recorded; only a
    // refusal that left a message fails the item.
    if (UpdateStatusRecord(nStatus) || StatusWriteFailure().empty()) return true;
    return Fail(StatusWriteFailure());
}

// Always false, so callers can write `return Fail(...)`.
bool CTemplateUpgrade::Fail(std::string why) {
    m_strLastError = std::move(why);
    return false;
}

bool CTemplateUpgrade::FailOn(const std::string& file, std::string why) {
    m_strFailedFile = file;
    return Fail(std::move(why));
}

// Leaves the ID, the log, the errors and the comparison lists alone; BeginInit clears the errors
// itself.
void CTemplateUpgrade::Reset() {
    m_strName.clear();
    m_strDescription.clear();
    m_nStatus = kStatusAwaitingApproval;
    m_bNoMerge = 0;
    m_pUserFile.reset();
    m_pOldFile.reset();
    m_pUpgradedFile.reset();
    m_pNewFile.reset();
}

// The failure names the source when it cannot be read, else the destination.
bool CTemplateUpgrade::CopyOver(const std::string& from, const std::string& to) {
    if (Status s = fs::CopyFileAtomic(from, to); !s)
        return FailOn(fs::IsReadable(from) ? to : from,
                      "cannot copy '" + from + "' to '" + to + "': " + s.error().message);
    return true;
}

// Role kRoleUpgraded makes Load also copy the fresh chunks into m_proposed, so the proposal
// follows the copied file.
bool CTemplateUpgrade::LoadUpgraded() {
    if (Status s = m_pUpgradedFile->Load(m_pUpgradedFile->m_strPath); !s)
        return FailOn(m_pUpgradedFile->m_strPath,
                      "cannot read '" + m_pUpgradedFile->m_strPath + "': " + s.error().message);
    return true;
}

// The status becomes "copied" and the log line is added even when reloading the copy fails; the
// return value carries that failure.
bool CTemplateUpgrade::CopyAndLog(const CTemplateFile& source, const char* message) {
    if (!CopyOver(source.m_strPath, m_pUpgradedFile->m_strPath))
        return false;
    m_nStatus = kStatusCopied;
    const bool ok = LoadUpgraded();
    m_log.emplace_back(message);
    return ok;
}

// Each file starts with its single role bit; MarkIdentical later widens a role to the set of
// versions that are the same file.
void CTemplateUpgrade::BeginInit(long nID) {
    Reset();
    m_nID = nID;
    m_strLastError.clear();
    m_strFailedFile.clear();
    m_pOldFile = std::make_unique<CTemplateFile>(kRoleOld);
    m_pUserFile = std::make_unique<CTemplateFile>(kRoleUser);
    m_pNewFile = std::make_unique<CTemplateFile>(kRoleNew);
    m_pUpgradedFile = std::make_unique<CTemplateFile>(kRoleUpgraded);
}

bool CTemplateUpgrade::Init(long nID, const std::string& strUser, const std::string& strOriginal,
                            const std::string& strUpgraded, const std::string& strNew) {
    BeginInit(nID);

    // A file that exists but cannot be read is not "missing": settling on it would
    // overwrite the site with the wrong version.
    const std::pair<CTemplateFile*, const std::string*> sources[] = {
        {m_pUserFile.get(), &strUser}, {m_pOldFile.get(), &strOriginal}, {m_pNewFile.get(), &strNew}};
    // Loaded in the order user, original, new; a file that does not exist gives role 0 and no
    // chunks, which is not a failure here.
    for (const auto& [file, path] : sources)
        if (Status s = file->Load(*path); !s)
            return FailOn(*path, "cannot read '" + *path + "': " + s.error().message);
    m_pUpgradedFile->m_strPath = strUpgraded;
    // The merged file is split the same way as the user's file, which decides markup or plain
    // text.
    m_pUpgradedFile->m_nFormat = m_pUserFile->m_nFormat;

    m_strName = BareName(strUpgraded);
    m_log.push_back(str::Format(kMsgTimeGenerated, CurrentDateTimeText().c_str()));
    m_strDescription = Lookup() ? Lookup()(m_strName) : std::string();

    // Without both the original and the site's file there is nothing to merge: the new theme file
    // is copied over. An original that exists means the site's file is missing ("copied"); a
    // missing original gives "original missing", even when the site's file is missing too.
    if (m_pOldFile->m_nRole == 0 || m_pUserFile->m_nRole == 0) {
        if (!CopyOver(strNew, strUpgraded))
            return false;
        m_bNoMerge = 1;
        const bool userMissing = m_pOldFile->m_nRole != 0;
        m_nStatus = userMissing ? kStatusCopied : kStatusOriginalMissing;
        const bool ok = LoadUpgraded();
        m_log.emplace_back(userMissing ? kMsgMissingInSite : kMsgNewFileCopied);
        // A failed item writes no status: it is prepared again next time.
        return ok && StatusRecorded(m_nStatus);
    }
    // Reached only with the original and the site's file present, so a missing new file cannot be
    // copied and fails the item.
    if (m_pNewFile->m_nRole == 0)
        return FailOn(strNew, "the new theme file '" + strNew + "' is missing");
    return Decide();
}

bool CTemplateUpgrade::Decide() {
    m_diffUserOld.clear();
    m_diffOldNew.clear();
    m_diffNewUser.clear();
    // A failed comparison says nothing about sameness: no rule may settle on it.
    if (!Compare())
        return false;

    bool ok = true;
    // After Compare each role is the set of versions identical to that file. The rules are tried
    // in this order: all three the same, site equal to the original (take the new theme), new
    // equal to the site, new equal to the original (keep the site's file).
    if (m_pOldFile->m_nRole == (kRoleOld | kRoleUser | kRoleNew)) {
        if (!CopyOver(m_pUserFile->m_strPath, m_pUpgradedFile->m_strPath))
            return false;
        m_nStatus = kStatusSameOrAccepted;
        ok = LoadUpgraded();
        m_log.emplace_back(kMsgSameFile);
    } else if (m_pOldFile->m_nRole == (kRoleOld | kRoleUser)) {
        ok = CopyAndLog(*m_pNewFile, kMsgNoUserChanges);
    } else if (m_pNewFile->m_nRole == (kRoleNew | kRoleUser)) {
        ok = CopyAndLog(*m_pUserFile, kMsgNewEqualsSite);
    } else if (m_pNewFile->m_nRole == (kRoleNew | kRoleOld)) {
        ok = CopyAndLog(*m_pUserFile, kMsgThemeUnchanged);
    } else {
        // Asked once per run; a later item reuses the answer.
        if (g_nUserChoice < 0) {
            g_nUserChoice = static_cast<int>(ui::Current().MessageBox(kMsgReviewQuestion, kAppCaption,
                                                                      ui::Buttons::YesNoCancel, ui::Icon::Question));
            if (g_nUserChoice == kChoiceCancel)
                return Fail("the user cancelled");
        }
        // Any other answer leaves ok true without copying or merging.
        if (g_nUserChoice == kChoiceUseNew)
            ok = CopyAndLog(*m_pNewFile, kMsgCopiedOnRequest);
        else if (g_nUserChoice == kChoiceReview)
            ok = ProposeMerge();
    }
    // Compare's keys are handed to PlanMerge during ProposeMerge; afterwards they are dropped here
    // whatever branch ran.
    m_keys = VersionKeys();  // kept for a merge only
    // A failed item writes no status: "awaiting approval" would claim a merge that
    // was never proposed, and a settled status a copy that never happened.
    if (ok && g_nUserChoice != kChoiceCancel)
        ok = StatusRecorded(m_nStatus);
    return ok;
}

// Linking and building both run even when linking fails: BuildMerge is called before `ok` is
// consulted. CheckConflicts only adjusts the log here.
bool CTemplateUpgrade::ProposeMerge() {
    m_log.emplace_back(kMsgMerged);
    bool ok = LinkChunks();
    ok = BuildMerge() && ok;
    CheckConflicts();
    if (m_bKeepProposal)
        m_pUpgradedFile->KeepProposed();
    if (!ok && m_strLastError.empty())
        m_strLastError = "the comparison's output does not fit the files";
    return ok;
}

// The paths are copied first because Init's BeginInit replaces the file objects that own these
// strings; references into them would dangle.
bool CTemplateUpgrade::Rediff() {
    if (!m_pUserFile || !m_pOldFile || !m_pUpgradedFile || !m_pNewFile)
        return Fail("the item has no files to compare");
    const std::string user = m_pUserFile->m_strPath, old = m_pOldFile->m_strPath;
    const std::string upgraded = m_pUpgradedFile->m_strPath, fresh = m_pNewFile->m_strPath;
    return Init(m_nID, user, old, upgraded, fresh);
}

// The merged chunks are written in the site form: deleted chunks dropped, each chunk's own bytes
// and line ends. The file keeps the mode of the site's file.
bool CTemplateUpgrade::Upgrade() {
    if (!m_pUpgradedFile)
        return Fail("the item has no upgraded file");
    std::string text;
    m_pUpgradedFile->GetText(text, kTextForSite);
    const std::string modeFrom = m_pUserFile ? m_pUserFile->m_strPath : std::string();
    if (Status s = fs::WriteFileAtomic(m_pUpgradedFile->m_strPath, text, modeFrom); !s)
        return Fail("cannot write '" + m_pUpgradedFile->m_strPath + "': " + s.error().message);
    m_nStatus = kStatusSameOrAccepted;
    m_log.emplace_back(kMsgUpgradedByUser);
    // The hook runs after the file is written and before the status is recorded; a false result
    // means only the status write failed.
    if (UpgradedHook())
        UpgradedHook()();
    return UpdateStatusRecord(kStatusSameOrAccepted);
}

// ------------------------------------------------------------------ comparing

bool CTemplateUpgrade::Compare() {
    // Indices used below: 0 user, 1 original, 2 new.
    CTemplateFile* files[] = {m_pUserFile.get(), m_pOldFile.get(), m_pNewFile.get()};
    // Every chunk starts present in all three versions and unchanged; linking and MarkFromHunks
    // then clear the bits that the comparisons contradict.
    for (CTemplateFile* f : files)
        for (auto& c : f->m_chunks)
            c->m_nState = kRoleOld | kRoleUser | kRoleNew;
    m_keys = VersionKeys();
    // Without the external tool the three pairs are compared in process on shared keys.
    if (!UseDiffTool())
        return CompareInProcess(files);
    std::string texts[3];
    // One chunk per line, so the tool's line numbers are chunk indices.
    for (int k = 0; k < 3; ++k)
        files[k]->GetText(texts[k], kTextForDiff);
    // The three comparisons are independent: run the tools side by side, then read
    // the results in order on this thread.
    struct Pair {
        DiffList* list;
        int left, right;
        Status result;
    } pairs[] = {{&m_diffUserOld, 0, 1, {}}, {&m_diffOldNew, 1, 2, {}}, {&m_diffNewUser, 2, 0, {}}};
    const std::string options = BuildDiffOptions(m_nDiffOptions);
    const std::string& tool = DiffToolPathInUse();
    // A pair with a missing file is skipped: its result stays the default success and its list
    // empty.
    const auto run = [&](Pair& p) {
        if (files[p.left]->m_nRole != 0 && files[p.right]->m_nRole != 0)
            p.result = RunDiff(*p.list, texts[p.left], texts[p.right], options, tool);
    };
    std::vector<std::future<void>> running;
    // Two pairs run on their own threads and the third on this one; each writes only its own Pair
    // and list, and the texts are only read.
    for (int k = 0; k < 2; ++k) {
        try {
            // std::async throws std::system_error when no thread can be started.
            running.push_back(std::async(std::launch::async, run, std::ref(pairs[k])));
        } catch (const std::system_error&) {
            run(pairs[k]);  // no thread to be had: one after the other
        }
    }
    run(pairs[2]);
    for (auto& f : running)
        f.get();

    // Every failed pair sets the error, the last one kept; identical files are marked only for
    // pairs that succeeded.
    bool ok = true;
    for (Pair& p : pairs) {
        if (!p.result) {
            ok = Fail("comparing '" + files[p.left]->m_strPath + "' with '" + files[p.right]->m_strPath +
                      "': " + p.result.error().message);
        } else if (files[p.left]->m_nRole != 0 && files[p.right]->m_nRole != 0) {
            // Done here, in order, because roles accumulate across pairs: with all three equal,
            // user–original gives both User|Old, original–new gives both all three, and new–user
            // then gives the user all three.
            MarkIdentical(*p.list, *files[p.left], *files[p.right]);
        }
    }
    return ok;
}

bool CTemplateUpgrade::CompareInProcess(CTemplateFile* const (&files)[3]) {
    // One set of keys for the three files, so that every pair compares by number.
    m_keys = VersionKeys();
    m_keys.keys = std::make_unique<ChunkKeys>(m_nDiffOptions);
    ChunkKeys& keys = *m_keys.keys;
    std::vector<uint32_t> seq[3];
    for (int k = 0; k < 3; ++k)
        seq[k] = ComparisonKeys(keys, files[k]->m_chunks);
    const std::pair<DiffList*, std::pair<int, int>> pairs[] = {
        {&m_diffUserOld, {0, 1}}, {&m_diffOldNew, {1, 2}}, {&m_diffNewUser, {2, 0}}};
    DiffScratch scratch;
    for (const auto& [list, lr] : pairs) {
        CTemplateFile& left = *files[lr.first];
        CTemplateFile& right = *files[lr.second];
        if (left.m_nRole == 0 || right.m_nRole == 0)
            continue;
        // `scratch` is reused across the pairs; the key count bounds the numbers in the sequences.
        DiffList found = DiffKeys(seq[lr.first], seq[lr.second], keys.Count(), scratch);
        // A stopped comparison fails the item, so no rule settles on a partial result.
        if (scratch.stopped)
            return Fail("the comparison of '" + left.m_strPath + "' with '" + right.m_strPath + "' was cancelled");
        list->insert(list->end(), found.begin(), found.end());
        MarkIdentical(*list, left, right);
    }
    // Stored in original, user, new order, unlike `files`, for the merge planner's (original,
    // user, new) arguments.
    m_keys.chunks[0] = std::move(seq[1]);
    m_keys.chunks[1] = std::move(seq[0]);
    m_keys.chunks[2] = std::move(seq[2]);
    return true;
}

// Both an empty hunk list and byte-equal chunks are needed; the two roles are then joined on both
// files.
void CTemplateUpgrade::MarkIdentical(const DiffList& list, CTemplateFile& left, CTemplateFile& right) {
    // The options (ignore case, blanks) only decide how chunks align: a file whose
    // bytes differ, line ends aside, is never the same file.
    if (list.empty() && SameChunks(left.m_chunks, 0, left.Count(), right.m_chunks, 0, right.Count())) {
        const int both = left.m_nRole | right.m_nRole;
        left.m_nRole = right.m_nRole = both;
    }
}

// A single pair through the text comparison; a pair with a missing file is left as is and
// succeeds.
bool CTemplateUpgrade::DiffFiles(DiffList& list, CTemplateFile& left, CTemplateFile& right) {
    if (left.m_nRole == 0 || right.m_nRole == 0)
        return true;
    std::string leftText, rightText;
    left.GetText(leftText, kTextForDiff);
    right.GetText(rightText, kTextForDiff);
    if (Status s = CompareTexts(list, leftText, rightText, m_nDiffOptions, DiffToolPathInUse()); !s)
        return Fail("comparing '" + left.m_strPath + "' with '" + right.m_strPath + "': " + s.error().message);
    MarkIdentical(list, left, right);
    return true;
}

// ------------------------------------------------------------------ linking

void CTemplateUpgrade::MarkChange(CTemplateFile& file, ChunkRange own, int otherRole) {
    // A range the files cannot hold marks nothing and clears m_bRangesValid, so LinkChunks reports
    // the comparison output as not fitting.
    if (file.At(own.first) == nullptr || own.last >= file.Count() || own.last < own.first) {
        m_bRangesValid = false;
        return;
    }
    for (int i = own.first; i <= own.last; ++i)
        file.At(i)->m_nState |= ChangedAgainst(otherRole);
}

// The chunks of `y` in `added` lose the presence bit of `x`'s role: they are absent from `x`.
// xFirst is the `x` line they follow, -1 before the first.
void CTemplateUpgrade::MarkAdd(const CTemplateFile& x, int xRole, int xFirst, CTemplateFile& y, ChunkRange added) {
    if (added.first < 0 || added.last >= y.Count() || added.last < added.first || xFirst < -1 ||
        xFirst >= x.Count()) {
        m_bRangesValid = false;
        return;
    }
    for (int i = added.first; i <= added.last; ++i)
        y.At(i)->m_nState &= ~xRole;
}

// A change marks both sides changed against each other; a delete makes the left chunks absent from
// the right file, an add the right chunks absent from the left.
void CTemplateUpgrade::LinkPass1(CTemplateFile& left, int leftRole, CTemplateFile& right, int rightRole,
                                 const DiffList& list) {
    for (const DiffRecord& r : list) {
        const ChunkRange l = ChunkRange::Of(r.nLeftFirst, r.nLeftLast);
        const ChunkRange rr = ChunkRange::Of(r.nRightFirst, r.nRightLast);
        if (r.nType == DiffRecord::kChange) {
            MarkChange(left, l, rightRole);
            MarkChange(right, rr, leftRole);
        } else if (r.nType == DiffRecord::kDelete) {
            // Seen from the right file, the left lines are an addition.
            MarkAdd(right, rightRole, r.nRightFirst, left, l);
        } else if (r.nType == DiffRecord::kAdd) {
            MarkAdd(left, leftRole, r.nLeftFirst, right, rr);
        }
    }
}

// The flag is reset first; any range that did not fit in the three passes leaves it false.
bool CTemplateUpgrade::LinkChunks() {
    m_bRangesValid = true;
    CTemplateFile& user = *m_pUserFile;
    CTemplateFile& old = *m_pOldFile;
    CTemplateFile& fresh = *m_pNewFile;
    LinkPass1(user, kRoleUser, old, kRoleOld, m_diffUserOld);
    LinkPass1(old, kRoleOld, fresh, kRoleNew, m_diffOldNew);
    LinkPass1(fresh, kRoleNew, user, kRoleUser, m_diffNewUser);
    return m_bRangesValid;
}

// ------------------------------------------------------------------ merging

namespace {

bool HasLineEnds(const CTemplateFile& f) {
    return std::any_of(f.m_chunks.begin(), f.m_chunks.end(), [](const auto& c) { return c->m_bEndOfLine; });
}

// Sets the presence and change bits between the original and a version from the
// hunks that decide the merge (the comparison may ignore case or blanks, and its
// insertions and deletions may have been moved to whole lines): outside the hunks
// a chunk is present in the other file and unchanged; inside, it is absent from it
// when the other side of the hunk is empty, else changed against it.
void MarkFromHunks(const std::vector<Hunk>& hunks, CTemplateFile& old, CTemplateFile& version, int role) {
    // Both bits for the other file are cleared, then set again: present outside a hunk, present
    // and changed inside one, absent inside one whose other side is empty. For a hunk o0=4, o1=6,
    // s0=s1=4, chunks 4 and 5 of the original become absent from the version.
    const auto mark = [](CTemplateFile& f, int otherRole, int first, int end, bool inHunk, bool otherEmpty) {
        for (int i = first; i < end; ++i) {
            int& state = f.At(i)->m_nState;
            state &= ~(otherRole | ChangedAgainst(otherRole));
            if (!inHunk)
                state |= otherRole;
            else if (!otherEmpty)
                state |= otherRole | ChangedAgainst(otherRole);
        }
    };
    // `o` and `v` are where the previous hunk ended in each file, so the gaps between hunks are
    // the unchanged runs.
    int o = 0, v = 0;
    for (const Hunk& h : hunks) {
        mark(old, role, o, h.o0, false, false);
        mark(version, kRoleOld, v, h.s0, false, false);
        mark(old, role, h.o0, h.o1, true, h.s0 == h.s1);
        mark(version, kRoleOld, h.s0, h.s1, true, h.o0 == h.o1);
        o = h.o1;
        v = h.s1;
    }
    // The runs after the last hunk.
    mark(old, role, o, old.Count(), false, false);
    mark(version, kRoleOld, v, version.Count(), false, false);
}

}  // namespace

// The first of user, new and original that has any line break decides, by its most used kind; a
// one-line user file without a break leaves it to the new theme.
std::string CTemplateUpgrade::MergeLineEnd() const {
    for (const CTemplateFile* f : {m_pUserFile.get(), m_pNewFile.get(), m_pOldFile.get()})
        if (HasLineEnds(*f))
            return f->DominantLineEnd();
    return "\r\n";
}

CTemplateChunk* CTemplateUpgrade::AppendMerged(const CTemplateChunk& source, int state) {
    ChunkList& merged = m_pUpgradedFile->m_chunks;
    if (!merged.empty()) {
        // A last line without a line break that is no longer last needs one, or it
        // would run into the next chunk.
        CTemplateChunk& prev = *merged.back();
        // For example a user's last line "</html>" without a break that gets a theme chunk after
        // it takes the merge's line break and stops being the file's end.
        if (prev.m_bFileEnd && !prev.m_bEndOfLine) {
            prev.m_bEndOfLine = true;
            prev.m_strEol = m_strMergeEol;
            prev.m_bFileEnd = false;
        }
    }
    std::unique_ptr<CTemplateChunk> copy = source.Copy();
    copy->m_nState = state;
    return CTemplateFile::Append(merged, std::move(copy));
}

// Appends file[first, end) with one state.
void CTemplateUpgrade::AppendRange(const CTemplateFile& file, int first, int end, int state) {
    // The user's chunks keep their bytes; the others take the user's line breaks.
    const bool user = &file == m_pUserFile.get();
    for (int i = first; i < end; ++i) {
        CTemplateChunk* source = file.At(i);
        CTemplateChunk* copy = AppendMerged(*source, state);
        if (!user)
            TakeLineEnds(*copy, m_strMergeEol);
        else if (state != kStateStandard)
            m_userTaken[static_cast<size_t>(i)] = true;
    }
}

// m_proposed is left alone; ProposeMerge copies into it when m_bKeepProposal is set.
bool CTemplateUpgrade::BuildMerge() {
    CTemplateFile& user = *m_pUserFile;
    CTemplateFile& old = *m_pOldFile;
    CTemplateFile& fresh = *m_pNewFile;
    m_pUpgradedFile->m_chunks.clear();
    m_conflicts.clear();
    // One flag per user chunk, read by CheckConflicts.
    m_userTaken.assign(static_cast<size_t>(user.Count()), false);
    m_strMergeEol = MergeLineEnd();
    // One alignment anchored on the original theme decides every chunk: the
    // comparison of the user file with the new theme is never used to place one.
    MergePlan plan = PlanMerge(old.m_chunks, user.m_chunks, fresh.m_chunks, m_nDiffOptions, &m_keys);
    // The planner has consumed the keys from Compare; they are dropped here.
    m_keys = VersionKeys();
    // The hunks replace the presence and change bits that linking set between the original and
    // each version.
    MarkFromHunks(plan.userHunks, old, user, kRoleUser);
    MarkFromHunks(plan.themeHunks, old, fresh, kRoleNew);
    m_conflicts = std::move(plan.conflicts);
    // The sum of the pieces' lengths, re-indented pieces counted the same way, sizes the list
    // once.
    size_t total = 0;
    for (const MergePiece& p : plan.pieces)
        total += static_cast<size_t>(p.end - p.first);
    m_pUpgradedFile->m_chunks.reserve(total);
    for (const MergePiece& p : plan.pieces) {
        const CTemplateFile& from = p.fromUser ? user : fresh;
        if (!p.reindent) {
            AppendRange(from, p.first, p.end, p.state);
            continue;
        }
        // A line the new theme only re-indented: its indentation, the chunk's text.
        const CTemplateChunk& source = *from.At(p.first);
        // A re-indented piece uses only its first chunk; a user chunk counts as taken even when
        // its new text is empty and the line is left out.
        if (p.fromUser)
            m_userTaken[static_cast<size_t>(p.first)] = true;
        std::string text = ReindentedText(source.m_strText, p.indent);
        if (text.empty())
            continue;
        CTemplateChunk* copy = AppendMerged(source, p.state);
        copy->m_strText = text;
        if (!p.fromUser)
            TakeLineEnds(*copy, m_strMergeEol);
    }
    return true;
}

namespace {

// Chunks [first, first + n) of `a` hold the texts of b[bFirst, bFirst + n), line
// ends aside (a merged copy of a last line gets a line break when more follows).
bool SameTexts(const ChunkList& a, int first, const ChunkList& b, int bFirst, int n) {
    // A range fits when it starts at 0 or later and ends within the list; n = 0 fits anywhere up
    // to the size and always matches.
    const auto fits = [n](const ChunkList& l, int f) { return f >= 0 && n >= 0 && f + n <= static_cast<int>(l.size()); };
    if (!fits(a, first) || !fits(b, bFirst))
        return false;
    for (int k = 0; k < n; ++k)
        if (!SameTextLineEndsAside(a[static_cast<size_t>(first + k)]->m_strText, b[static_cast<size_t>(bFirst + k)]->m_strText))
            return false;
    return true;
}

bool IsConflict(const std::unique_ptr<CTemplateChunk>& c) { return c->m_nState == kStateConflict; }

// `conflicts` are exactly the Conflict chunks of `proposed`, each side holding
// the texts of its version's chunks.
bool ConflictsFit(const std::vector<MergeConflict>& conflicts, const ChunkList& proposed, const ChunkList& user,
                  const ChunkList& theme) {
    // Each conflict holds userCount user chunks followed by themeCount theme chunks from c.first:
    // first=10, userCount=2, themeCount=3 takes proposed[10,12) from the user and [12,15) from the
    // theme.
    size_t held = 0;
    for (const MergeConflict& c : conflicts) {
        const int themeAt = c.first + c.userCount;
        if (!SameTexts(proposed, c.first, user, c.userFirst, c.userCount) ||
            !SameTexts(proposed, themeAt, theme, c.themeFirst, c.themeCount))
            return false;
        // The SameTexts checks above have already kept this range inside `proposed`.
        const auto begin = proposed.begin() + c.first, end = begin + c.userCount + c.themeCount;
        if (!std::all_of(begin, end, IsConflict))
            return false;
        held += static_cast<size_t>(c.userCount + c.themeCount);
    }
    // The conflicts must account for every Conflict chunk of the proposal, none left over.
    return held == static_cast<size_t>(std::count_if(proposed.begin(), proposed.end(), IsConflict));
}

}  // namespace

// A proposal without Conflict chunks has none; the conflicts from the merge in memory are used
// when they still fit, else the merge is planned again and must fit. `tool` is unused.
Result<std::vector<MergeConflict>> CTemplateUpgrade::ProposalConflicts([[maybe_unused]] const std::string& tool) const {
    using Out = Result<std::vector<MergeConflict>>;
    if (!m_pUpgradedFile || !m_pUserFile || !m_pOldFile || !m_pNewFile)
        return Out::Fail("the item has no proposed merge");
    const ChunkList& proposed = m_pUpgradedFile->m_proposed;
    const ChunkList& user = m_pUserFile->m_chunks;
    const ChunkList& fresh = m_pNewFile->m_chunks;
    if (std::none_of(proposed.begin(), proposed.end(), IsConflict))
        return std::vector<MergeConflict>{};
    if (!m_conflicts.empty() && ConflictsFit(m_conflicts, proposed, user, fresh))
        return m_conflicts;
    // Read from a document: the merge is planned again.
    std::vector<MergeConflict> conflicts =
        PlanMerge(m_pOldFile->m_chunks, user, fresh, m_nDiffOptions).conflicts;
    // A proposal that no longer matches its versions gives an error rather than wrong ranges.
    if (!ConflictsFit(conflicts, proposed, user, fresh))
        return Out::Fail("the proposed merge is not the merge of the file's versions");
    return conflicts;
}

// A conflict is either one the planner found or a user chunk absent from the original or changed
// against it that was not placed with a non-standard state. The last log line, kMsgMerged from
// ProposeMerge, is replaced by the conflicts message.
bool CTemplateUpgrade::CheckConflicts() {
    bool conflict = !m_conflicts.empty();
    for (size_t i = 0; !conflict && i < m_pUserFile->m_chunks.size(); ++i) {
        const CTemplateChunk& u = *m_pUserFile->m_chunks[i];
        const bool changed = !Has(&u, kRoleOld) || Has(&u, ChangedAgainst(kRoleOld));
        conflict = changed && !(i < m_userTaken.size() && m_userTaken[i]);
    }
    if (!conflict)
        return true;
    if (m_log.empty())
        m_log.emplace_back(kMsgConflicts);
    else
        m_log.back() = kMsgConflicts;
    return false;
}

// ------------------------------------------------------------------ archive

void CTemplateUpgrade::Serialize(archive::Archive& ar) {
    // The field order here must match ReadFields for schema 3; the files go original, user, new,
    // upgraded.
    if (ar.IsStoring()) {
        ar.WriteInt32(m_bNoMerge);
        ar.WriteString(m_strName);
        ar.WriteInt32(static_cast<int32_t>(m_nID));
        ar.WriteString(m_strDescription);
        ar.WriteInt32(m_nStatus);
        for (const CTemplateFile* f : {m_pOldFile.get(), m_pUserFile.get(), m_pNewFile.get(), m_pUpgradedFile.get()})
            ar.WriteObject(f);
        ar.WriteInt32(m_nDiffOptions);
        ar.WriteCount(m_log.size());
        for (const std::string& line : m_log)
            ar.WriteString(line);
        // Storing clears the modified flag.
        m_bModified = false;
        ar.Progress();
        return;
    }
    const uint16_t schema = ar.GetObjectSchema();
    if (schema < 1 || schema > 3)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CTemplateUpgrade: bad schema");
    ReadFields(ar, schema);
}

// Schema 1 starts from a reset and carries three extra numbers, read and dropped; only schema 3
// stores the no-merge flag, 0 otherwise.
void CTemplateUpgrade::ReadFields(archive::Archive& ar, uint16_t schema) {
    if (schema == 1)
        Reset();
    m_conflicts.clear();  // they belonged to the merge in memory, not to the one read
    m_bNoMerge = schema == 3 ? ar.ReadInt32() : 0;
    m_strName = ar.ReadString();
    m_nID = ar.ReadInt32();
    m_strDescription = ar.ReadString();
    m_nStatus = ar.ReadInt32();
    if (schema == 1)
        for (int k = 0; k < 3; ++k)
            (void)ar.ReadInt32();  // numbers the first version kept
    m_pOldFile = ar.ReadObject<CTemplateFile>();
    m_pUserFile = ar.ReadObject<CTemplateFile>();
    m_pNewFile = ar.ReadObject<CTemplateFile>();
    m_pUpgradedFile = ar.ReadObject<CTemplateFile>();
    m_nDiffOptions = ar.ReadInt32();
    m_log.clear();
    const size_t n = ar.ReadCount(1);
    for (size_t k = 0; k < n; ++k)
        m_log.push_back(ar.ReadString());
    ar.Progress();
}

}  // namespace kor::upgrader
