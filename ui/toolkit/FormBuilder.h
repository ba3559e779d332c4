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
#include <string>
#include <variant>
#include <vector>

// A window defined as data: one table of controls per container, read by
// Build(), which creates the controls, gives them their settings, orders the
// tab chain, binds the events and finally runs the creation event.
namespace toolkit {

// Left, top, width, height in pixels, relative to the container. A label with
// no size given sizes itself to its caption.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int NoTab = -1;

template <class Owner> using Handler = void (Owner::*)(QObject* sender);

enum class EventKind { None, Click, Change };

template <class Owner> struct Event {
    EventKind kind = EventKind::None;
    Handler<Owner> handler = nullptr;
};
template <class Owner> constexpr Event<Owner> OnClick(Handler<Owner> handler) {
    return {EventKind::Click, handler};
}
template <class Owner> constexpr Event<Owner> OnChange(Handler<Owner> handler) {
    return {EventKind::Change, handler};
}

// The owner's field a control is stored in; its type is the control's kind.
template <class Owner>
using Field = std::variant<Label * Owner::*, QGroupBox * Owner::*, QPushButton * Owner::*,
                           QLineEdit * Owner::*, UpDown * Owner::*>;

template <class Owner> struct Settings {
    int tag = 0;
    bool readOnly = false;
    unsigned anchors = DefaultAnchors;
    bool alignBottom = false;               // a full-width strip along the bottom edge
    bool defaultButton = false;             // pressed by Enter unless another button has the focus
    QLineEdit* Owner::*associate = nullptr; // an up-down's edit
    int min = 0;
    int max = 0;
    int position = 0;
};

template <class Owner> struct Control {
    const char* name;
    Field<Owner> field;
    Bounds bounds;
    const char* text; // caption or initial text; nullptr for none
    Settings<Owner> settings;
    int tab; // position in the container's tab order, or NoTab
    Event<Owner> event;
};

template <class Owner> struct Container {
    QGroupBox* Owner::*box; // nullptr for the window itself
    std::span<const Control<Owner>> controls;
};

template <class Owner> struct FormDefinition {
    const char* caption;
    int clientWidth;
    int clientHeight;
    std::span<const Container<Owner>> containers; // the window's own first
    Handler<Owner> onCreate;
};

// Creation of one control of each kind, shared by every definition.
namespace detail {
struct Common {
    const char* name;
    Bounds bounds;
    const char* text;
    int tag;
};
void Configure(Label* label, const Common& common, bool alignBottom);
void Configure(QGroupBox* box, const Common& common);
void Configure(QPushButton* button, const Common& common, bool isDefault);
void Configure(QLineEdit* edit, const Common& common, bool readOnly);
void Configure(UpDown* upDown, const Common& common, int min, int max, int position);
void OrderTabs(const std::vector<QWidget*>& chain);

template <class M> struct MemberType;
template <class C, class T> struct MemberType<T C::*> { using type = T; };

template <class Owner> QWidget* WidgetOf(Owner& owner, const Field<Owner>& field) {
    return std::visit([&](auto member) -> QWidget* { return owner.*member; }, field);
}

template <class Owner> void Create(Owner& owner, QWidget* parent, const Control<Owner>& control) {
    const Common common{control.name, control.bounds, control.text, control.settings.tag};
    const Settings<Owner>& s = control.settings;
    std::visit(
        [&](auto member) {
            using Widget = std::remove_pointer_t<typename MemberType<decltype(member)>::type>;
            auto* widget = new Widget(parent);
            owner.*member = widget;
            if constexpr (std::is_same_v<Widget, Label>)
                Configure(widget, common, s.alignBottom);
            else if constexpr (std::is_same_v<Widget, QGroupBox>)
                Configure(widget, common);
            else if constexpr (std::is_same_v<Widget, QPushButton>)
                Configure(widget, common, s.defaultButton);
            else if constexpr (std::is_same_v<Widget, QLineEdit>)
                Configure(widget, common, s.readOnly);
            else
                Configure(widget, common, s.min, s.max, s.position);
        },
        control.field);
}

template <class Owner>
const Container<Owner>* ContainerOf(const FormDefinition<Owner>& definition,
                                    const Field<Owner>& field) {
    const auto* box = std::get_if<QGroupBox * Owner::*>(&field);
    if (box == nullptr)
        return nullptr;
    for (const Container<Owner>& container : definition.containers)
        if (container.box == *box)
            return &container;
    return nullptr;
}

// The tab chain runs through each container in its tab order, entering a
// group box's own controls where the box stands.
template <class Owner>
void AppendTabChain(Owner& owner, const FormDefinition<Owner>& definition,
                    const Container<Owner>& container, std::vector<QWidget*>& chain) {
    std::vector<const Control<Owner>*> ordered;
    for (const Control<Owner>& control : container.controls)
        if (control.tab != NoTab)
            ordered.push_back(&control);
    std::ranges::stable_sort(ordered, {}, &Control<Owner>::tab);
    for (const Control<Owner>* control : ordered) {
        if (const Container<Owner>* inner = ContainerOf(definition, control->field)) {
            AppendTabChain(owner, definition, *inner, chain);
            continue;
        }
        QWidget* widget = WidgetOf(owner, control->field);
        if ((widget->focusPolicy() & Qt::TabFocus) != 0)
            chain.push_back(widget);
    }
}

template <class Owner> void Bind(Owner& owner, const Control<Owner>& control) {
    const Handler<Owner> handler = control.event.handler;
    auto run = [&owner, handler](QObject* sender) { Guarded([&] { (owner.*handler)(sender); }); };
    switch (control.event.kind) {
    case EventKind::None:
        return;
    case EventKind::Click:
        if (auto* member = std::get_if<QPushButton * Owner::*>(&control.field)) {
            QPushButton* button = owner.*(*member);
            QObject::connect(button, &QPushButton::clicked, &owner, [run, button] { run(button); });
            return;
        }
        break;
    case EventKind::Change:
        if (auto* member = std::get_if<QLineEdit * Owner::*>(&control.field)) {
            QLineEdit* edit = owner.*(*member);
            QObject::connect(edit, &QLineEdit::textChanged, &owner, [run, edit] { run(edit); });
            return;
        }
        break;
    }
    throw std::logic_error(std::string("no such event on control ") + control.name);
}
} // namespace detail

template <class Owner> void Build(Owner& owner, const FormDefinition<Owner>& definition) {
    owner.setWindowTitle(QString::fromUtf8(definition.caption));
    owner.resize(definition.clientWidth, definition.clientHeight);

    for (const Container<Owner>& container : definition.containers) {
        QWidget* parent = container.box != nullptr ? static_cast<QWidget*>(owner.*container.box)
                                                   : static_cast<QWidget*>(&owner);
        if (parent == nullptr)
            throw std::logic_error("a group box's table comes before the box itself");
        auto* anchoring = new Anchoring(parent, parent->size());
        for (const Control<Owner>& control : container.controls) {
            detail::Create(owner, parent, control);
            QWidget* widget = detail::WidgetOf(owner, control.field);
            if (control.settings.alignBottom)
                anchoring->alignBottom(widget);
            else if (control.settings.anchors != DefaultAnchors)
                anchoring->anchor(widget, control.settings.anchors);
        }
    }

    for (const Container<Owner>& container : definition.containers)
        for (const Control<Owner>& control : container.controls)
            if (auto* member = std::get_if<UpDown * Owner::*>(&control.field))
                (owner.*(*member))->associate(owner.*control.settings.associate);

    std::vector<QWidget*> chain;
    detail::AppendTabChain(owner, definition, definition.containers.front(), chain);
    detail::OrderTabs(chain);

    // Only now, with every initial text in place, so that none of them fires.
    for (const Container<Owner>& container : definition.containers)
        for (const Control<Owner>& control : container.controls)
            detail::Bind(owner, control);

    if (definition.onCreate != nullptr)
        Guarded([&] { (owner.*definition.onCreate)(&owner); });
}

} // namespace toolkit
