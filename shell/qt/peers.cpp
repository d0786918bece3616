#include "qt/peers.h"

#include "qt/announcer.h"

#include "text.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace shell::qt {

namespace {

// The characters that turned `before` into `after`: what stands between their common
// beginning and their common end, counted in whole characters.
std::string addedCharacters(std::string_view before, std::string_view after)
{
    std::size_t front = 0;
    while (front < before.size() && front < after.size()) {
        std::size_t const length = core::detail::sequenceLength(after.substr(front));
        if (before.substr(front, length) != after.substr(front, length))
            break;
        front += length;
    }
    std::string_view rest = after.substr(front);
    std::string_view const old = before.substr(front);
    std::size_t back = 0;
    while (back < rest.size() && back < old.size() && rest[rest.size() - 1 - back] == old[old.size() - 1 - back])
        ++back;
    // The common end must begin on a character of its own.
    while (back > 0 && (static_cast<unsigned char>(rest[rest.size() - back]) & 0xC0) == 0x80)
        --back;
    return std::string(rest.substr(0, rest.size() - back));
}

// Speaks the new state of `widget`, named by its objectName, in the queue of its
// window's lines.
void sayState(QWidget& widget, QString const& text)
{
    if (LineAnnouncer* announcer = LineAnnouncer::ofWindow(widget.window()))
        announcer->postState(widget.objectName(), text);
}

QAccessibleInterface* counterAccessible(QString const&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->property(kCounterProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
}

class FramePeer final : public Peer<Frame, QGroupBox> {
public:
    using Peer::Peer;
};

class LabelPeer final : public Peer<Label, QLabel> {
public:
    LabelPeer(Label& label, QWidget* parent) : Peer(label, parent)
    {
        setAlignment(
            label.look().align == Align::Center ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    }

private:
    // A count is heard as it changes, such as "streak 3", without the focus going there.
    void captionChanged() override
    {
        if (property(kCounterProperty).toBool())
            sayState(*this, accessibleName());
    }
};

// A list that a screen reader reads back while lines come and the oldest go, as the
// transcript is: each row leaves the widget as it leaves the model, so that nothing
// piles up to leave in a burst, and the reader's place (the current row) stays on its
// line while older lines go. When its own line goes, the reader steps to the line
// the model chose in its place before the line goes, so that it hears a move from
// one line to the next rather than a line vanishing under it. Coming into a
// transcript from the keyboard, the reader lands on the newest line, chosen, so that
// it is named on entry and Up reads back from it.
class ListPeer final : public Peer<ListBox, QListWidget> {
public:
    ListPeer(ListBox& list, QWidget* parent) : Peer(list, parent)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        for (std::string const& item : list.items())
            QListWidget::addItem(toQt(item));
        // From now on Qt chooses no row of its own when the list takes the focus.
        push([&] { setCurrentIndex({}); });
        setCurrentRow(list.currentRow());
        lines_ = LineAnnouncer::forList(*this, list.items());
        connect(this, &QListWidget::currentRowChanged, [this](int row) {
            if (pushing_)
                return;
            onModel([row](ListBox& model) {
                if (row != model.currentRow())
                    model.choose(row);
            });
            onModel([this](ListBox& model) { setCurrentRow(model.currentRow()); });
        });
    }

    void addItem(std::string const& item) override
    {
        push([&] { QListWidget::addItem(toQt(item)); });
        if (lines_)
            lines_->post(item);
        // The newest line stays in view. Scrolling lays the whole list out again, so
        // it waits until the event that appended the lines, and its verdicts, is done.
        if (scrollPending_)
            return;
        scrollPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scrollPending_ = false;
                scrollToBottom();
            },
            Qt::QueuedConnection);
    }
    void removeItem(int index) override
    {
        if (currentRow() != index) {
            push([&] { delete takeItem(index); });
            return;
        }
        // The reader steps to the row the model chose in its place while its own row
        // still stands, so that a screen reader hears a move from one line to the
        // next rather than the line going from under it. The model counts the row as
        // the rows stand once this one has gone.
        onModel([this, index](ListBox& model) {
            int const chosen = model.currentRow();
            withoutScrollBarShowing([&] {
                if (chosen >= 0)
                    setCurrentRow(chosen >= index ? chosen + 1 : chosen);
                push([&] { delete takeItem(index); });
            });
        });
    }
    void setCurrentRow(int row) override
    {
        if (currentRow() == row)
            return;
        push([&] {
            if (hasFocus()) {
                QListWidget::setCurrentRow(row);
                return;
            }
            // Qt tells a screen reader that the focus went to a list's new current row
            // even while the list has no focus, which would take the screen reader
            // away from where the keys go; so a list without the focus takes its row
            // without a word.
            QSignalBlocker const quiet(selectionModel());
            QListWidget::setCurrentRow(row);
            viewport()->update();
        });
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        // A screen reader hears of the list taking the focus once this is done, and
        // of the line where the reader stands after that, so that it names both.
        if (lines_ && entersFromKeyboard(event->reason()))
            QMetaObject::invokeMethod(
                this, [this] { standOnNewest(); }, Qt::QueuedConnection);
    }

private:
    // The change reaches the model as the user's, as a press of End would.
    void standOnNewest()
    {
        if (!hasFocus() || count() == 0)
            return;
        int const newest = count() - 1;
        if (currentRow() != newest) {
            QListWidget::setCurrentRow(newest);
            return;
        }
        QAccessibleEvent standing(this, QAccessible::Focus);
        standing.setChild(newest);
        QAccessible::updateAccessibility(&standing);
    }

    // Qt lays out a list whose current row moves at once: between a line added and
    // the oldest taken, with one row too many, which would show the scroll bar for a
    // moment and hide it again, each a screen reader's event.
    template <class Change> void withoutScrollBarShowing(Change&& change)
    {
        bool const hidden = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !verticalScrollBar()->isVisible();
        if (hidden)
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        change();
        if (hidden) {
            doItemsLayout();
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    }

    // A click chooses its own row, and a window or a menu that gives the focus back
    // returns the reader to its place.
    static bool entersFromKeyboard(Qt::FocusReason reason)
    {
        return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason;
    }

    // What the model pushes, including what Qt does on its own meanwhile, is no
    // action of the user's.
    template <class Change> void push(Change&& change)
    {
        bool const outer = !pushing_;
        pushing_ = true;
        change();
        if (outer)
            pushing_ = false;
    }

    bool pushing_ = false;
    bool scrollPending_ = false;
    std::unique_ptr<LineAnnouncer> lines_;
};

class LineEditPeer final : public Peer<TextBox, QLineEdit> {
public:
    LineEditPeer(TextBox& box, QWidget* parent) : Peer(box, parent)
    {
        QLineEdit::setText(toQt(box.text()));
        connect(this, &QLineEdit::textChanged, [this](QString const& shown) { changed(shown); });
    }

    void setText(std::string const& text) override
    {
        QString const wanted = toQt(text);
        if (QLineEdit::text() != wanted)
            QLineEdit::setText(wanted);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            onModel([](TextBox& model) { model.pressKey(kEnterKey); });
            event->accept();
            return;
        }
        pressKeys(event->text().toStdString(), false);
        ++inKeyEvent_;
        QLineEdit::keyPressEvent(event);
        --inKeyEvent_;
    }

private:
    void changed(QString const& shown)
    {
        onModel([this, &shown](TextBox& model) {
            std::string now = shown.toStdString();
            if (now == model.text())
                return;
            // A change that came without its keys (an input method, a screen reader's
            // text edit, a drop or a menu's paste) presses a key for each character it
            // adds; a typed key has pressed its own.
            if (inKeyEvent_ == 0)
                pressKeys(addedCharacters(model.text(), now), true);
            model.edit(std::move(now));
        });
        onModel([this](TextBox& model) { setText(model.text()); });
    }

    // A key press for each character of `text`. Control characters inside inserted
    // text are no keys: a line break in a pasted line must not enter it.
    void pressKeys(std::string const& text, bool inserted)
    {
        core::forEachCharacter(text, [this, inserted](char32_t code) {
            if (inserted && (code < 0x20 || code == 0x7F))
                return;
            onModel([code](TextBox& model) { model.pressKey(static_cast<int>(code)); });
        });
    }

    int inKeyEvent_ = 0;
};

class ButtonPeer final : public Peer<Button, QPushButton> {
public:
    ButtonPeer(Button& button, QWidget* parent) : Peer(button, parent)
    {
        connect(this, &QPushButton::clicked, [this] {
            onModel([](Button& model) { model.click(); });
            // Heard after the lines the click posted, never among them.
            onModel([this](Button& model) {
                if (std::string const& confirmation = model.look().confirmation; !confirmation.empty())
                    if (LineAnnouncer* announcer = LineAnnouncer::ofWindow(window()))
                        announcer->postState(objectName() + " done", toQt(confirmation));
            });
        });
    }

private:
    // The focused button is what the screen reader presents: it hears the new
    // caption, such as Stop after Start.
    void captionChanged() override
    {
        if (hasFocus())
            sayState(*this, text());
    }
};

class CheckPeer final : public Peer<CheckBox, QCheckBox> {
public:
    CheckPeer(CheckBox& box, QWidget* parent) : Peer(box, parent)
    {
        setChecked(box.checked());
        connect(this, &QCheckBox::toggled, [this](bool shown) {
            onModel([shown](CheckBox& model) {
                if (shown != model.checked())
                    model.click();
            });
            // The model may refuse the click or undo it.
            onModel([this](CheckBox& model) { setChecked(model.checked()); });
        });
    }
    void setValue(int value) override { setChecked(value == 1); }
};

// While the peers of a group of options show what the model pushes, the toggles Qt
// raises for them are no action of the user's. The group's container counts how many
// of its options are showing, so that one group never silences another.
constexpr char const* kShowingOptions = "practiceShowingOptions";

bool groupIsShowing(QWidget const& option)
{
    QWidget const* container = option.parentWidget();
    return container && container->property(kShowingOptions).toInt() > 0;
}

void countShowing(QWidget& option, int change)
{
    if (QWidget* container = option.parentWidget())
        container->setProperty(kShowingOptions, container->property(kShowingOptions).toInt() + change);
}

class OptionPeer final : public Peer<OptionButton, QRadioButton> {
public:
    OptionPeer(OptionButton& option, QWidget* parent) : Peer(option, parent)
    {
        show(option.value());
        connect(this, &QRadioButton::toggled, [this](bool shown) {
            if (groupIsShowing(*this))
                return;
            // Qt clears the old choice of a group before it sets the new one, so what
            // the model makes of a cleared option is known only once the whole change
            // is done: a choice follows at once, and otherwise the group is put back.
            if (!shown) {
                QMetaObject::invokeMethod(
                    this, [this] { showGroup(); }, Qt::QueuedConnection);
                return;
            }
            onModel([](OptionButton& model) {
                if (!model.value())
                    model.click();
            });
            showGroup();
        });
    }

    void setValue(bool value) override
    {
        show(value);
        if (QWidget* container = parentWidget())
            placeOptionTabStops(*container);
    }

    void placeTabStop()
    {
        onModel([this](OptionButton& model) { setFocusPolicy(isTabStop(model) ? Qt::StrongFocus : Qt::ClickFocus); });
    }

    // Shows what the model holds, in every option of this one's group.
    void showGroup()
    {
        if (QWidget* container = parentWidget())
            for (auto* button : container->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                if (auto* option = dynamic_cast<OptionPeer*>(button))
                    option->onModel([option](OptionButton& model) { option->show(model.value()); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        int step = 0;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            QRadioButton::keyPressEvent(event);
            return;
        }
        event->accept();
        onModel([this, step](OptionButton& model) {
            OptionButton& next = neighbourOption(model, step);
            next.click();
            if (auto* widget = parentWidget()->findChild<QWidget*>(toQt(next.name()), Qt::FindDirectChildrenOnly))
                widget->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        });
    }

private:
    void show(bool value)
    {
        if (isChecked() == value)
            return;
        countShowing(*this, 1);
        // Qt keeps a group's choice from being cleared but by another choice, which
        // the model may not make: a cleared choice of the model is shown by hand.
        setAutoExclusive(value);
        setChecked(value);
        setAutoExclusive(true);
        countShowing(*this, -1);
    }
};

class PeerMaker final : public ControlVisitor {
public:
    explicit PeerMaker(QWidget* parent) : parent_(parent) {}
    QWidget* made() const { return made_; }

    void visit(Frame& frame) override { made_ = new FramePeer(frame, parent_); }
    void visit(ListBox& list) override { made_ = new ListPeer(list, parent_); }
    void visit(TextBox& box) override { made_ = new LineEditPeer(box, parent_); }
    void visit(Label& label) override { made_ = new LabelPeer(label, parent_); }
    void visit(Button& button) override { made_ = new ButtonPeer(button, parent_); }
    void visit(CheckBox& box) override { made_ = new CheckPeer(box, parent_); }
    void visit(OptionButton& option) override { made_ = new OptionPeer(option, parent_); }

private:
    QWidget* parent_;
    QWidget* made_ = nullptr;
};

} // namespace

QWidget* makePeer(Control& control, QWidget* parent)
{
    PeerMaker maker(parent);
    control.accept(maker);
    return maker.made();
}

void makeCounter(QWidget& widget)
{
    // Qt asks the factory installed last first, and the application installs the
    // widgets' own when it starts.
    static bool const installed = [] {
        QAccessible::installFactory(counterAccessible);
        return true;
    }();
    (void)installed;
    widget.setProperty(kCounterProperty, true);
}

void placeOptionTabStops(QWidget& container)
{
    for (auto* button : container.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (auto* option = dynamic_cast<OptionPeer*>(button))
            option->placeTabStop();
}

} // namespace shell::qt
