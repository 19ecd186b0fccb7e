// The controls of a wizard page as plain data: what each control is, what it shows
// and whether it can be used. The page logic changes them; the window only draws
// them and reports what the user did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netwizard/pages/fieldkind.h"

namespace kor::netwizard {

class CDirectoryTreeControl;

enum class ControlKind {
    Description,  // the page's description text (read-only, wrapped)
    Label,        // static text naming the control that follows it
    Note,         // static text of its own (a hint)
    Edit,         // a validating edit field
    Password,     // a validating edit field that shows "*" per character
    ReviewText,   // multi-line read-only text with a vertical scroll bar
    CheckBox,
    Radio,        // radio buttons with the same radioGroup are one choice
    ComboEdit,    // a drop-down list with an edit field
    GroupFrame,   // a frame around the controls whose `frame` is its id
    Tree,         // a directory tree
    Button,       // a push button: the page's OnCommand
    Picture,      // the wizard picture
};

struct PageControl {
    int id = 0;                // the dialog's control id
    ControlKind kind = ControlKind::Note;
    std::string name;          // object name: scripts and tests address the control by it
    std::string text;          // caption of labels, boxes, frames and buttons ("&" marks the mnemonic)
    int frame = 0;             // id of the group frame the control sits in; 0: the page itself
    int radioGroup = 0;        // radio buttons: which choice they belong to
    FieldTraits field;         // edit fields: filter kind and maximum length

    // What the control shows; changed by the page and by the user.
    std::string value;               // text of edit fields and of the combo box's edit field
    bool checked = false;            // check boxes and radio buttons
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> items;  // combo box entries
    int selected = -1;               // combo box: index of the selected entry, -1 none
    CDirectoryTreeControl* tree = nullptr;  // tree: the directories it shows (owned by the page)

    // Controls that take input carry a help context id; texts, frames and pictures do not.
    bool TakesInput() const;
};

// The help context id of an input control: 0x80000000 + 65536 x dialog id + control id.
uint32_t HelpContextId(int dialogId, int controlId);

}  // namespace kor::netwizard
