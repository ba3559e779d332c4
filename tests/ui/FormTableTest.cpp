// The form table's rows take only what their kind of control has. Each check
// below is a row that would compile if a row type held settings or events of
// another kind, as one flat bag of settings for every kind once did.
#include "ui/Unit1.h"
#include "ui/toolkit/FormBuilder.h"

namespace ui_test {
namespace {

using namespace toolkit;
using Click = ClickEvent<TForm1>;
using Change = ChangeEvent<TForm1>;

template <class Row>
concept TakesReadOnly = requires {
    Row{.settings = {.readOnly = true}};
};
template <class Row>
concept TakesRange = requires {
    Row{.settings = {.min = 0, .max = 2}};
};
template <class Row>
concept TakesTag = requires {
    Row{.settings = {.tag = 1}};
};
template <class Row>
concept TakesDefault = requires {
    Row{.settings = {.defaultButton = true}};
};
template <class Row, class Event>
concept TakesEvent = requires(Event event) {
    Row{.event = event};
};

static_assert(TakesReadOnly<EditRow<TForm1>>);
static_assert(!TakesReadOnly<ButtonRow<TForm1>>);
static_assert(!TakesReadOnly<LabelRow<TForm1>>);

static_assert(TakesRange<UpDownRow<TForm1>>);
static_assert(!TakesRange<ButtonRow<TForm1>>);
static_assert(!TakesRange<EditRow<TForm1>>);

static_assert(TakesTag<ButtonRow<TForm1>>);
static_assert(TakesDefault<ButtonRow<TForm1>>);
static_assert(!TakesTag<EditRow<TForm1>>);
static_assert(!TakesDefault<EditRow<TForm1>>);

static_assert(TakesEvent<ButtonRow<TForm1>, Click>);
static_assert(!TakesEvent<ButtonRow<TForm1>, Change>);
static_assert(TakesEvent<EditRow<TForm1>, Change>);
static_assert(!TakesEvent<EditRow<TForm1>, Click>);
static_assert(!TakesEvent<LabelRow<TForm1>, Click>);
static_assert(!TakesEvent<LabelRow<TForm1>, Change>);
static_assert(!TakesEvent<UpDownRow<TForm1>, Change>);

} // namespace
} // namespace ui_test
