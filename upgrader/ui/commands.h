// Command ids of the upgrader's menus, tool bars and accelerators, and the small
// interface by which windows take commands and report their state.
#pragma once

#include <QString>

namespace kor::upgrader::views {

enum CommandId : int {
    ID_ORIGINAL_THEME = 32771,  // "Original &Theme\tCtrl+1"
    ID_ORIGINAL_SITE = 32772,   // "Original &Site\tCtrl+2"
    ID_NEW_THEME = 32773,       // "&New Theme\tCtrl+3"
    ID_UPGRADED_SITE = 32774,   // "&Upgraded Site\tCtrl+4"
    ID_SHOW_CURRENT = 32775,
    ID_UPGRADE_TEMPLATE = 32779,
    ID_COLOR_STANDARD = 32780,
    ID_COLOR_USER_MODIFIED = 32781,
    ID_COLOR_NEW_THEME = 32782,
    ID_COLOR_DELETED = 32783,
    ID_COLOR_NEW_USER = 32784,
    ID_COLOR_CONFLICT = 32785,
    ID_CHUNKS_REMOVED = 32789,
    ID_DIFF_OPTIONS = 32809,
    ID_FONTS = 32810,
    ID_SITE_STATUS = 32811,
    ID_PRINT_VIEWED = 32812,
    ID_PRINT_MERGED = 32813,
    ID_UPGRADE_SITE = 32814,
    ID_ALL_FILES = 32818,
    // The review's own commands (within the range the main window broadcasts).
    ID_NEXT_CHANGE = 32850,           // F8, Alt+Down
    ID_PREV_CHANGE = 32851,           // Shift+F8, Alt+Up
    ID_NEXT_CONFLICT = 32852,         // Ctrl+F8
    ID_PREV_CONFLICT = 32853,         // Ctrl+Shift+F8
    ID_USE_THEME = 32854,             // "Use the theme's version"
    ID_USE_MINE = 32855,              // "Use my version"
    ID_USE_BOTH_MINE_FIRST = 32856,   // "Use both, mine first"
    ID_USE_BOTH_THEME_FIRST = 32857,  // "Use both, theme first"
    ID_ENCODING_UTF8 = 32858,
    ID_ENCODING_WINDOWS1252 = 32859,
    ID_ENCODING_LATIN1 = 32860,
    ID_FIND_PREVIOUS = 32861,         // Shift+F3 (to the review area, like "Fonts...")
    ID_TAB_WIDTH_2 = 32862,
    ID_TAB_WIDTH_4 = 32863,
    ID_TAB_WIDTH_8 = 32864,
    ID_FIRST_BROADCAST = 32771,
    ID_LAST_BROADCAST = 32871,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_FIRST = 57632,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,    // Ctrl+F
    ID_EDIT_REPEAT = 57640,  // F3: find the next
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_EDIT_LAST = 57644,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_COLOR_FIRST = 33790,
    ID_COLOR_LAST = 33806,
};

// The state a window gives a command: enabled, checked, and a menu text when the
// window names it (empty: keep the text).
struct CmdUI {
    bool bEnabled = false;
    bool bChecked = false;
    QString strText;
};

// A window that takes commands. Both return false when the window does not know
// the command, so the router asks the next one.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual bool OnCmdMsg(int nID) = 0;
    virtual bool OnUpdateCmdUI(int nID, CmdUI& ui) = 0;
};

}  // namespace kor::upgrader::views

namespace kor::upgrader::views {

// What the review windows need of the main window: command routing, the two
// scroll relays and the first-line query, and registration for broadcasts.
class CCommandRouter {
public:
    virtual ~CCommandRouter() = default;
    // Sends a command as the main window's menu would.
    virtual void SendCommand(int nID) = 0;
    // The state the main window gives a command.
    virtual CmdUI CommandState(int nID) = 0;
    // nRelay 1 (from the source view) or 2 (from the merged view): a vertical
    // scroll position for the other registered windows.
    virtual void ScrollRelay(int nRelay, int nPosition) = 0;
    // The merged view's first visible line (0 without one).
    virtual int FirstLineQuery() = 0;
    virtual void Register(CCmdTarget* pTarget) = 0;
    virtual void RegisterUpgradeView(CCmdTarget* pTarget) = 0;
    virtual void Unregister(CCmdTarget* pTarget) = 0;
};

// A registered window that takes scroll relays and the first-line query.
class CRelayTarget {
public:
    virtual ~CRelayTarget() = default;
    virtual void OnScrollRelay(int nRelay, int nPosition) = 0;
    virtual int FirstVisibleLine() const = 0;
};

}  // namespace kor::upgrader::views
