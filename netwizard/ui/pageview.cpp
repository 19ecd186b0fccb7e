// A wizard page's window, laid out from its controls.
#include "netwizard/ui/pageview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "netwizard/frame/contexthelp.h"
#include "netwizard/ui/directorytreeview.h"
#include "netwizard/ui/filterededit.h"
#include "netwizard/ui/helppopup.h"
#include "netwizard/ui/qtext.h"
#include "platform/strings.h"

namespace kor::netwizard::views {

namespace {

// The wizard picture: a globe over a blue gradient.
QPixmap WizardPicture() {
    // The picture is 150 by 300 pixels, and the gradient spans its full height, going from dark
    // blue at the top to a lighter blue at the bottom.
    QPixmap picture(150, 300);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(16, 52, 120));
    sky.setColorAt(1, QColor(96, 156, 220));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // The globe is a 110-pixel circle, 20 pixels in from the left and 90 pixels down, so it sits
    // centred across the 150-pixel width (20 + 110 + 20).
    const QRectF globe(20, 90, 110, 110);
    p.setPen(QPen(QColor(230, 240, 255), 2));
    p.setBrush(QColor(40, 110, 190));
    p.drawEllipse(globe);
    // From here on only outlines are drawn; with the brush still set, each meridian ellipse would
    // paint over the globe.
    p.setBrush(Qt::NoBrush);
    // For i = 1 to 3, the meridians are a quarter, a half and three quarters of the 110-pixel
    // width (27.5, 55, 82.5), each centred on the globe. Each parallel sits at the same fraction
    // of the height, inset 4 pixels from each side of the globe's bounding box.
    for (int i = 1; i < 4; ++i) {
        const qreal w = globe.width() * i / 4;
        p.drawEllipse(QRectF(globe.center().x() - w / 2, globe.top(), w, globe.height()));
        const qreal y = globe.top() + globe.height() * i / 4;
        p.drawLine(QPointF(globe.left() + 4, y), QPointF(globe.right() - 4, y));
    }
    return picture;
}

// A field is a control that a preceding label can take as its buddy and that a button can sit
// beside; BuildContainer checks this to decide whether a button joins the previous field's row.
bool IsField(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::Password || kind == ControlKind::ComboEdit;
}

// Mnemonics as Qt writes them: the page texts already use "&".
QString LabelText(const std::string& text) { return Q(text); }

// CRLF line ends become plain newlines before the text reaches the plain text edit; Refresh
// compares this converted text with the edit's contents.
QString ReviewText(const std::string& text) { return Q(str::ReplaceAll(text, "\r\n", "\n")); }

}  // namespace

// The order matters. The widgets must exist before the view becomes the page's observer, and the
// closing PageChanged fills them with the page's values while m_bRefreshing silences their change
// signals.
CPageView::CPageView(CVerificationPage& page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QString::number(page.PageId()));
    Build();
    m_page.SetObserver(this);
    PageChanged();
}

// Detaching first keeps the page from calling PageChanged on a view that is being destroyed.
CPageView::~CPageView() { m_page.SetObserver(nullptr); }

// The page is a bold heading, 1.25 times the normal font size, above a row. That row holds any
// pictures and trees, then a right-hand column with the descriptions above the control grid.
void CPageView::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* heading = new QLabel(Q(m_page.Caption()), this);
    heading->setObjectName(QStringLiteral("Heading"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    heading->setFont(font);
    outer->addWidget(heading);

    auto* body = new QHBoxLayout();
    outer->addLayout(body, 1);
    auto* right = new QVBoxLayout();
    // Pictures and trees go straight into the body row in page order; a tree gets stretch 2
    // against the right column's 3, and a picture gets none. BuildContainer skips these kinds and
    // descriptions, so each is placed only once.
    for (const PageControl& control : m_page.Controls()) {
        if (control.kind == ControlKind::Picture || control.kind == ControlKind::Tree) {
            QWidget* w = CreateWidget(control, this);
            body->addWidget(w, control.kind == ControlKind::Tree ? 2 : 0);
        } else if (control.kind == ControlKind::Description) {
            right->addWidget(CreateWidget(control, this));
        }
    }
    // Column 1 holds the fields and takes the spare width; labels in column 0 and buttons in
    // column 2 keep their natural width.
    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    bool fillsPage = false;  // a review text takes the page's height
    for (const PageControl& control : m_page.Controls()) fillsPage = fillsPage || control.kind == ControlKind::ReviewText;
    // When a review text is present, the grid takes the spare height; otherwise a trailing stretch
    // keeps the controls at the top.
    right->addLayout(grid, fillsPage ? 1 : 0);
    // Frame 0 is the top level; each group frame recurses with its own id.
    BuildContainer(grid, 0);
    if (!fillsPage) right->addStretch(1);
    body->addLayout(right, 3);
}

// Lays out the controls of one container: a label and its field (and a ">>" button
// after the field) share a row; radio buttons of one choice share a row; the others
// take a row of their own.
void CPageView::BuildContainer(QGridLayout* grid, int frame) {
    // A group box's inner grid reports the box as its widget, so that frame's controls become
    // children of the box; with no widget, the view is used.
    QWidget* parent = grid->parentWidget() ? grid->parentWidget() : this;
    int row = grid->rowCount();
    // pendingLabel waits for the next field to take it as buddy. fieldRow remembers the last
    // field's row so that a following button can share it. radioRow is the row the current
    // choice's buttons gather in.
    QLabel* pendingLabel = nullptr;
    int fieldRow = -1;
    const PageControl* previous = nullptr;
    QHBoxLayout* radioRow = nullptr;
    for (const PageControl& control : m_page.Controls()) {
        // Only controls of this frame are placed here; Build has already placed descriptions,
        // pictures and trees.
        if (control.frame != frame || control.kind == ControlKind::Description || control.kind == ControlKind::Picture ||
            control.kind == ControlKind::Tree)
            continue;
        QWidget* w = nullptr;
        // A group frame takes a full-width row of three columns. Its own controls are laid out
        // inside it first by recursing with its id, so nesting follows each control's frame value.
        if (control.kind == ControlKind::GroupFrame) {
            auto* box = static_cast<QGroupBox*>(CreateWidget(control, parent));
            auto* inner = new QGridLayout(box);
            inner->setColumnStretch(1, 1);
            BuildContainer(inner, control.id);
            grid->addWidget(box, row++, 0, 1, 3);
            previous = &control;
            continue;
        }
        w = CreateWidget(control, parent);
        // A radio joins the open row only when the control laid out just before it in this
        // container is a radio of the same group. Any other control in between, including a group
        // frame, makes the next radio start a new row.
        const bool sameChoice = previous && previous->kind == ControlKind::Radio && control.kind == ControlKind::Radio &&
                                previous->radioGroup == control.radioGroup && radioRow;
        switch (control.kind) {
        case ControlKind::Label:
            pendingLabel = static_cast<QLabel*>(w);
            grid->addWidget(w, row, 0);
            break;
        case ControlKind::Edit:
        case ControlKind::Password:
        case ControlKind::ComboEdit:
            // The most recent label not yet paired becomes this field's buddy, so its mnemonic
            // moves focus here. A label at column 0 and its field at column 1 share a row because
            // placing the label does not advance the row.
            if (pendingLabel) pendingLabel->setBuddy(w);
            pendingLabel = nullptr;
            fieldRow = row;
            grid->addWidget(w, row++, 1);
            break;
        case ControlKind::Button:
            // The width is capped at the text's width plus 32 pixels, keeping a ">>" button
            // narrow; text 20 pixels wide gives a maximum of 52.
            w->setMaximumWidth(w->fontMetrics().horizontalAdvance(w->property("text").toString()) + 32);
            // Directly after a field, the button goes in column 2 of that field's row; otherwise
            // it takes a new row of its own in the field column.
            if (previous && IsField(previous->kind))
                grid->addWidget(w, fieldRow, 2);
            else
                grid->addWidget(w, row++, 1);
            break;
        case ControlKind::Note:
            grid->addWidget(w, row++, 1);
            break;
        case ControlKind::Radio:
            // The buttons of one choice share a row.
            if (!sameChoice) {
                radioRow = new QHBoxLayout();
                radioRow->addStretch(1);
                grid->addLayout(radioRow, row++, 0, 1, 3);
            }
            // The row's last item is the trailing stretch, so each button is inserted just before
            // it. Buttons gather at the left in page order; after two buttons the count is 3, and
            // the third goes at index 2.
            radioRow->insertWidget(radioRow->count() - 1, w);
            break;
        default:  // check boxes and the review text take the whole row
            grid->addWidget(w, row++, 0, 1, 3);
            // The review text's row takes the grid's spare height, matching the stretch Build gave
            // the grid itself.
            if (control.kind == ControlKind::ReviewText) grid->setRowStretch(row - 1, 1);
            break;
        }
        previous = &control;
    }
}

// Each handler writes the user's input into the page's control, found by id, and then goes through
// UserChanged. Handlers that programmatic updates can trigger return early while m_bRefreshing is
// set.
QWidget* CPageView::CreateWidget(const PageControl& control, QWidget* parent) {
    QWidget* widget = nullptr;
    const int id = control.id;
    switch (control.kind) {
    case ControlKind::Description:
    case ControlKind::Label:
    case ControlKind::Note: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        // Labels stay on one line beside their field; descriptions and notes wrap.
        label->setWordWrap(control.kind != ControlKind::Label);
        widget = label;
        break;
    }
    case ControlKind::Edit:
    case ControlKind::Password: {
        auto* edit = new CFilteredEdit(control.field, parent);
        if (control.kind == ControlKind::Password) edit->setEchoMode(QLineEdit::Password);
        // Refresh sets this text by program. The guard keeps that from being reported back as a
        // user change, which would call OnControlChanged and PageChanged again from inside
        // PageChanged.
        connect(edit, &QLineEdit::textChanged, this, [this, id](const QString& text) {
            if (m_bRefreshing) return;
            m_page.Control(id)->value = N(text);
            UserChanged(id);
        });
        widget = edit;
        break;
    }
    case ControlKind::ReviewText: {
        auto* text = new QPlainTextEdit(parent);
        text->setReadOnly(true);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        text->setTabStopDistance(text->fontMetrics().averageCharWidth() * 8);
        widget = text;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(LabelText(control.text), parent);
        // clicked fires only on user action, not on setChecked, so the setChecked calls in Refresh
        // do not re-enter here and no guard is needed.
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            m_page.Control(id)->checked = checked;
            UserChanged(id);
        });
        widget = box;
        break;
    }
    case ControlKind::Radio: {
        auto* radio = new QRadioButton(LabelText(control.text), parent);
        // There is one QButtonGroup per radio group number, made on first use and owned by the
        // view, which makes that group's buttons exclusive in the window.
        QButtonGroup*& group = m_radioGroups[control.radioGroup];
        if (!group) group = new QButtonGroup(this);
        group->addButton(radio);
        const int choice = control.radioGroup;
        connect(radio, &QRadioButton::clicked, this, [this, id, choice] {
            // Every radio of the same group gets checked set to whether it is the clicked one, so
            // the model keeps a single checked button per choice.
            for (PageControl& c : m_page.Controls())
                if (c.kind == ControlKind::Radio && c.radioGroup == choice) c.checked = (c.id == id);
            UserChanged(id);
        });
        widget = radio;
        break;
    }
    case ControlKind::ComboEdit: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        // NoInsert keeps typed text out of the drop-down list, which only ever holds the control's
        // items.
        box->setInsertPolicy(QComboBox::NoInsert);
        // A maxLength of 0 or less leaves the line edit's default length.
        if (control.field.maxLength > 0) box->lineEdit()->setMaxLength(control.field.maxLength);
        connect(box, &QComboBox::editTextChanged, this, [this, id](const QString& text) {
            if (m_bRefreshing) return;
            m_page.Control(id)->value = N(text);
            UserChanged(id);
        });
        // The edit text and the index are reported separately; choosing an item can raise both
        // signals, and each one passes through UserChanged.
        connect(box, &QComboBox::currentIndexChanged, this, [this, id](int index) {
            if (m_bRefreshing) return;
            m_page.Control(id)->selected = index;
            UserChanged(id);
        });
        widget = box;
        break;
    }
    case ControlKind::GroupFrame:
        widget = new QGroupBox(LabelText(control.text), parent);
        break;
    case ControlKind::Tree: {
        // With no tree model, the page still gets an empty, headerless tree at least 180 pixels
        // wide.
        if (control.tree) {
            auto* tree = new CDirectoryTreeView(*control.tree, parent);
            tree->onSelectionChanged = [this, id] { UserChanged(id); };
            widget = tree;
        } else {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            tree->setMinimumWidth(180);
            widget = tree;
        }
        break;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(LabelText(control.text), parent);
        // A button's command goes to the page's OnCommand rather than OnControlChanged; afterwards
        // every widget is refreshed from whatever the command changed.
        connect(button, &QPushButton::clicked, this, [this, id] {
            m_page.OnCommand(id);
            PageChanged();
        });
        widget = button;
        break;
    }
    case ControlKind::Picture: {
        auto* label = new QLabel(parent);
        label->setPixmap(WizardPicture());
        label->setAlignment(Qt::AlignTop);
        widget = label;
        break;
    }
    }
    Register(control, widget);
    return widget;
}

void CPageView::Register(const PageControl& control, QWidget* widget) {
    // WidgetByName searches by the control's own name, not by this object name.
    if (!control.name.empty()) widget->setObjectName(Q(control.name));
    widget->setProperty("controlId", control.id);
    // Only controls with a positive id can be found by Widget. m_all holds every control keyed by
    // its address, so the page's controls must stay in place while the view lives.
    if (control.id > 0) m_widgets[control.id] = widget;
    m_all[&control] = widget;
    widget->setWhatsThis(Q(ContextHelpText(m_page.PageId(), control)));
    // Filtering each control's events lets the view answer What's This requests itself, in
    // eventFilter.
    widget->installEventFilter(this);
}

QWidget* CPageView::Widget(int controlId) const {
    const auto it = m_widgets.find(controlId);
    return it == m_widgets.end() ? nullptr : it->second;
}

QWidget* CPageView::WidgetByName(std::string_view name) const {
    // This is a linear search over m_all; if two controls share a name, the first in address order
    // wins.
    for (const auto& [control, widget] : m_all)
        if (control->name == name) return widget;
    return nullptr;
}

void CPageView::FocusControl(int controlId) {
    QWidget* widget = Widget(controlId);
    if (!widget) return;
    widget->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text lets the user type straight over a value the page refused.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

QString CPageView::HelpText(QWidget* widget) const {
    for (const auto& [control, w] : m_all)
        if (w == widget) return Q(ContextHelpText(m_page.PageId(), *control));
    // A widget this view did not register gets the text for no help topic.
    return Q(kNoHelpTopic);
}

// The page may change other controls in response, such as enabling Next or greying a box, and
// PageChanged pushes all of that into the widgets.
void CPageView::UserChanged(int controlId) {
    m_page.OnControlChanged(controlId);
    PageChanged();
}

void CPageView::PageChanged() {
    // While the flag is set, the handlers ignore the signals raised by setText, setCurrentIndex
    // and the like below.
    m_bRefreshing = true;
    for (const auto& [control, widget] : m_all) Refresh(*control, widget);
    m_bRefreshing = false;
}

void CPageView::Refresh(const PageControl& control, QWidget* widget) {
    // A tree that could not be built stays greyed.
    widget->setEnabled(control.enabled && (!control.tree || control.tree->IsEnabled()));
    widget->setVisible(control.visible);
    switch (control.kind) {
    case ControlKind::Description:
        static_cast<QLabel*>(widget)->setText(Q(control.value));
        break;
    case ControlKind::Label:
    case ControlKind::Note:
        static_cast<QLabel*>(widget)->setText(LabelText(control.text));
        break;
    case ControlKind::Edit:
    case ControlKind::Password: {
        auto* edit = static_cast<CFilteredEdit*>(widget);
        // The text is set only when it differs, so the cursor and selection survive refreshes
        // caused by unrelated controls.
        if (edit->Text() != control.value) {
            edit->SetTextByProgram(control.value);
            // The field shows only what its kind allows; the page works with that.
            m_page.Control(control.id)->value = edit->Text();
        }
        break;
    }
    case ControlKind::ReviewText: {
        auto* text = static_cast<QPlainTextEdit*>(widget);
        const QString shown = ReviewText(control.value);
        if (text->toPlainText() != shown) text->setPlainText(shown);
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::Radio: {
        auto* button = static_cast<QAbstractButton*>(widget);
        if (button->isChecked() != control.checked) {
            // An exclusive group cannot uncheck its last button; the model may.
            QButtonGroup* group = button->group();
            if (group) group->setExclusive(false);
            button->setChecked(control.checked);
            if (group) group->setExclusive(true);
        }
        // The text is rewritten on every refresh, so a caption the page changes takes effect at
        // once.
        button->setText(LabelText(control.text));
        break;
    }
    case ControlKind::ComboEdit: {
        auto* box = static_cast<QComboBox*>(widget);
        QStringList items;
        for (const std::string& item : control.items) items << Q(item);
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
        // The list is rebuilt only when its items differ. Rebuilding resets the index and edit
        // text, which the next two lines restore from the model.
        if (shown != items) {
            box->clear();
            box->addItems(items);
        }
        if (box->currentIndex() != control.selected) box->setCurrentIndex(control.selected);
        if (box->currentText() != Q(control.value)) box->setEditText(Q(control.value));
        break;
    }
    case ControlKind::GroupFrame:
        static_cast<QGroupBox*>(widget)->setTitle(LabelText(control.text));
        break;
    case ControlKind::Button:
        static_cast<QPushButton*>(widget)->setText(LabelText(control.text));
        break;
    // Nothing here is refreshed: the tree is updated through its own model, and the picture never
    // changes.
    case ControlKind::Tree:
    case ControlKind::Picture:
        break;
    }
}

// Accepting QueryWhatsThis tells Qt that each control has help. The WhatsThis event that follows
// is consumed, and the view's own popup shows HelpText for that widget instead.
bool CPageView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event->type() == QEvent::QueryWhatsThis) {
        event->accept();
        return true;
    }
    if (widget && event->type() == QEvent::WhatsThis) {
        ShowHelpPopup(HelpText(widget), static_cast<QHelpEvent*>(event)->globalPos(), this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Right clicks that reach the view are only forwarded as a global position; whatever is connected
// to the signal decides the menu.
void CPageView::contextMenuEvent(QContextMenuEvent* event) { emit ContextMenuRequested(event->globalPos()); }

}  // namespace kor::netwizard::views
