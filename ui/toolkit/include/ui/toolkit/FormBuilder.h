#pragma once

#include "ui/toolkit/Anchors.h"
#include "ui/toolkit/Controls.h"
#include "ui/toolkit/ErrorBox.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

// A window defined as data: one table per container with one row per control,
// read by Build(), which creates the controls, gives them their settings,
// orders the tab chain, binds the events and finally runs the creation event.
//
// Each kind of control has a row type of its own, holding only the settings
// and the event that kind has: a button row with `.readOnly`, or an edit row
// bound to a click, does not compile.
namespace toolkit {

// Left, top, width, height in pixels, relative to the container. A label with
// no size given sizes itself to its caption.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

template <class Owner> using Handler = void (Owner::*)(QObject* sender);

// A button's click and an edit's change are distinct types, so each binds
// only to its own kind of control.
template <class Owner> struct ClickEvent { Handler<Owner> handler = nullptr; };
template <class Owner> struct ChangeEvent { Handler<Owner> handler = nullptr; };
template <class Owner> constexpr ClickEvent<Owner> OnClick(Handler<Owner> handler) {
    return {handler};
}
template <class Owner> constexpr ChangeEvent<Owner> OnChange(Handler<Owner> handler) {
    return {handler};
}

struct LabelSettings {
    unsigned anchors = DefaultAnchors;
    bool alignBottom = false; // a full-width strip along the bottom edge, of the row's height
};

struct GroupBoxSettings {
    unsigned anchors = DefaultAnchors;
};

struct ButtonSettings {
    int tag = 0;
    unsigned anchors = DefaultAnchors;
    bool defaultButton = false; // pressed by Enter unless another button has the focus
};

struct EditSettings {
    bool readOnly = false;
    unsigned anchors = DefaultAnchors;
};

template <class Owner> struct UpDownSettings {
    QLineEdit* Owner::*associate = nullptr; // the edit the spinner writes into
    int min = 0;
    int max = 0;
    int position = 0;
};

// The rows. `field` is the owner's member the control is stored in.
template <class Owner> struct LabelRow {
    const char* name;
    Label* Owner::*field;
    Bounds bounds;
    const char* caption;
    LabelSettings settings = {};
};

template <class Owner> struct GroupBoxRow {
    const char* name;
    QGroupBox* Owner::*field;
    Bounds bounds;
    const char* caption;
    GroupBoxSettings settings;
    int tab; // position in the container's tab order
};

template <class Owner> struct ButtonRow {
    const char* name;
    QPushButton* Owner::*field;
    Bounds bounds;
    const char* caption;
    ButtonSettings settings;
    int tab;
    ClickEvent<Owner> event = {};
};

template <class Owner> struct EditRow {
    const char* name;
    QLineEdit* Owner::*field;
    Bounds bounds;
    const char* text;
    EditSettings settings;
    int tab;
    ChangeEvent<Owner> event = {};
};

template <class Owner> struct UpDownRow {
    const char* name;
    UpDown* Owner::*field;
    Bounds bounds;
    UpDownSettings<Owner> settings;
    int tab;
};

template <class Owner>
using Row = std::variant<LabelRow<Owner>, GroupBoxRow<Owner>, ButtonRow<Owner>, EditRow<Owner>,
                         UpDownRow<Owner>>;

template <class Owner> struct Container {
    QGroupBox* Owner::*box; // nullptr for the window itself
    std::span<const Row<Owner>> rows;
};

template <class Owner> struct FormDefinition {
    const char* caption;
    int clientWidth;
    int clientHeight;
    std::span<const Container<Owner>> containers; // the window's own first
    Handler<Owner> onCreate;
};

// Every edit holds at least a full 65,535-byte list as hex text (3 characters
// a byte), with room for wider separators; Qt's default would cut it at 32,767.
inline constexpr int EditCapacity = 1 << 20;

// Settings of one control of each kind, shared by every definition.
namespace detail {
void Place(QWidget* widget, const char* name, const Bounds& bounds);
void Configure(Label* label, const char* caption, const LabelSettings& settings);
void Configure(QGroupBox* box, const char* caption);
void Configure(QPushButton* button, const char* caption, const ButtonSettings& settings);
void Configure(QLineEdit* edit, const char* text, const EditSettings& settings);
void Configure(UpDown* upDown, int min, int max, int position);
void OrderTabs(const std::vector<QWidget*>& chain);

template <class Owner> QWidget* Create(Owner& owner, QWidget* parent, const LabelRow<Owner>& row) {
    auto* label = new Label(parent);
    owner.*row.field = label;
    Place(label, row.name, row.bounds);
    Configure(label, row.caption, row.settings);
    return label;
}

template <class Owner>
QWidget* Create(Owner& owner, QWidget* parent, const GroupBoxRow<Owner>& row) {
    auto* box = new QGroupBox(parent);
    owner.*row.field = box;
    Place(box, row.name, row.bounds);
    Configure(box, row.caption);
    return box;
}

template <class Owner> QWidget* Create(Owner& owner, QWidget* parent, const ButtonRow<Owner>& row) {
    auto* button = new QPushButton(parent);
    owner.*row.field = button;
    Place(button, row.name, row.bounds);
    Configure(button, row.caption, row.settings);
    if (row.settings.defaultButton)
        owner.setDefaultButton(button);
    return button;
}

template <class Owner> QWidget* Create(Owner& owner, QWidget* parent, const EditRow<Owner>& row) {
    auto* edit = new QLineEdit(parent);
    owner.*row.field = edit;
    Place(edit, row.name, row.bounds);
    Configure(edit, row.text, row.settings);
    return edit;
}

template <class Owner> QWidget* Create(Owner& owner, QWidget* parent, const UpDownRow<Owner>& row) {
    auto* upDown = new UpDown(parent);
    owner.*row.field = upDown;
    Place(upDown, row.name, row.bounds);
    Configure(upDown, row.settings.min, row.settings.max, row.settings.position);
    return upDown;
}

// Anchors after the control has its designed place.
template <class RowType> void Anchor(Anchoring& anchoring, QWidget* widget, const RowType& row) {
    if constexpr (requires { row.settings.alignBottom; }) {
        if (row.settings.alignBottom) {
            anchoring.alignBottom(widget);
            return;
        }
    }
    if constexpr (requires { row.settings.anchors; }) {
        if (row.settings.anchors != DefaultAnchors)
            anchoring.anchor(widget, row.settings.anchors);
    }
}

template <class Owner> QWidget* WidgetOf(Owner& owner, const Row<Owner>& row) {
    return std::visit([&](const auto& r) -> QWidget* { return owner.*r.field; }, row);
}

template <class Owner>
const Container<Owner>* ContainerOf(const FormDefinition<Owner>& definition,
                                    const Row<Owner>& row) {
    const auto* box = std::get_if<GroupBoxRow<Owner>>(&row);
    if (box == nullptr)
        return nullptr;
    for (const Container<Owner>& container : definition.containers)
        if (container.box == box->field)
            return &container;
    return nullptr;
}

// The tab chain runs through each container in its tab order, entering a
// group box's own controls where the box stands. Labels take no part.
template <class Owner>
void AppendTabChain(Owner& owner, const FormDefinition<Owner>& definition,
                    const Container<Owner>& container, std::vector<QWidget*>& chain) {
    struct Stop {
        int tab;
        const Row<Owner>* row;
    };
    std::vector<Stop> ordered;
    for (const Row<Owner>& row : container.rows)
        std::visit(
            [&](const auto& r) {
                if constexpr (requires { r.tab; })
                    ordered.push_back({r.tab, &row});
            },
            row);
    std::ranges::stable_sort(ordered, {}, &Stop::tab);
    for (const Stop& stop : ordered) {
        if (const Container<Owner>* inner = ContainerOf(definition, *stop.row)) {
            AppendTabChain(owner, definition, *inner, chain);
            continue;
        }
        QWidget* widget = WidgetOf(owner, *stop.row);
        if ((widget->focusPolicy() & Qt::TabFocus) != 0)
            chain.push_back(widget);
    }
}

template <class Owner, class Widget, class Signal>
void Connect(Owner& owner, Widget* widget, Signal signal, Handler<Owner> handler) {
    if (handler == nullptr)
        return;
    QObject::connect(widget, signal, &owner,
                     [&owner, widget, handler] { Guarded([&] { (owner.*handler)(widget); }); });
}

template <class Owner> void Bind(Owner& owner, const Row<Owner>& row) {
    if (const auto* button = std::get_if<ButtonRow<Owner>>(&row))
        Connect(owner, owner.*button->field, &QPushButton::clicked, button->event.handler);
    else if (const auto* edit = std::get_if<EditRow<Owner>>(&row))
        Connect(owner, owner.*edit->field, &QLineEdit::textChanged, edit->event.handler);
}
} // namespace detail

// `Owner` is a Form (for its default button) with a member for every row.
template <class Owner> void Build(Owner& owner, const FormDefinition<Owner>& definition) {
    owner.setWindowTitle(QString::fromUtf8(definition.caption));
    owner.resize(definition.clientWidth, definition.clientHeight);

    for (const Container<Owner>& container : definition.containers) {
        QWidget* parent = container.box != nullptr ? static_cast<QWidget*>(owner.*container.box)
                                                   : static_cast<QWidget*>(&owner);
        if (parent == nullptr)
            throw std::logic_error("a group box's table comes before the box itself");
        auto* anchoring = new Anchoring(parent, parent->size());
        for (const Row<Owner>& row : container.rows)
            std::visit(
                [&](const auto& r) {
                    QWidget* widget = detail::Create(owner, parent, r);
                    detail::Anchor(*anchoring, widget, r);
                },
                row);
    }

    // Once every edit exists, wherever it stands in the tables.
    for (const Container<Owner>& container : definition.containers)
        for (const Row<Owner>& row : container.rows)
            if (const auto* upDown = std::get_if<UpDownRow<Owner>>(&row))
                (owner.*upDown->field)->associate(owner.*upDown->settings.associate);

    std::vector<QWidget*> chain;
    detail::AppendTabChain(owner, definition, definition.containers.front(), chain);
    detail::OrderTabs(chain);

    // Only now, with every initial text in place, so that none of them fires.
    for (const Container<Owner>& container : definition.containers)
        for (const Row<Owner>& row : container.rows)
            detail::Bind(owner, row);

    if (definition.onCreate != nullptr)
        Guarded([&] { (owner.*definition.onCreate)(&owner); });
}

} // namespace toolkit
