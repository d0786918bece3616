#include "shell/qt/qt_shell.h"

#include "shell/qt/announcer.h"
#include "shell/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace shell::qt {

namespace {

QString toQt(std::string const& text)
{
    return QString::fromStdString(text);
}

// The designed families first, then what a Linux desktop has.
QStringList fontFamilies(std::string const& family)
{
    if (family == "Impact")
        return installedFamilies({"Impact", "Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans"});
    return installedFamilies({toQt(family), "Liberation Sans", "DejaVu Sans"});
}

void applyLook(QWidget& widget, Control const& control)
{
    Look const& look = control.look();
    widget.setObjectName(toQt(control.name()));
    Rect const& r = control.rect();
    widget.setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
    if (!look.font.family.empty()) {
        QFont font = widget.font();
        font.setFamilies(fontFamilies(look.font.family));
        font.setPointSize(look.font.points);
        if (look.font.family == "Impact")
            font.setWeight(QFont::Black);
        widget.setFont(font);
    }
    widget.setEnabled(look.enabled);
    if (!look.accessibleName.empty())
        widget.setAccessibleName(toQt(look.accessibleName));
    widget.setVisible(look.visible);
}

// A widget that mirrors a piece of the model until it is let go. A closed window's
// widgets are let go at once, since Qt deletes them only later.
class Mirror {
public:
    virtual void letGo() = 0;

protected:
    ~Mirror() = default;
};

// Binds a peer to its control until the peer is destroyed or let go.
template <class ControlT, class PeerT> class Binding {
public:
    Binding(ControlT& control, PeerT* peer) : control_(&control), peer_(peer) { control_->attachPeer(peer_); }
    ~Binding() { release(); }
    Binding(Binding const&) = delete;
    Binding& operator=(Binding const&) = delete;

    void release()
    {
        if (control_)
            control_->detachPeer(peer_);
        control_ = nullptr;
    }
    // The control, or null once let go.
    ControlT* get() const { return control_; }

private:
    ControlT* control_;
    PeerT* peer_;
};

// Runs `call` on the bound control unless it was let go.
template <class ControlT, class PeerT, class Call> void onModel(Binding<ControlT, PeerT> const& binding, Call&& call)
{
    if (ControlT* control = binding.get())
        call(*control);
}

class FrameWidget final : public QGroupBox, public CaptionPeer, public Mirror {
public:
    void letGo() override { frame_.release(); }
    FrameWidget(Frame& frame, QWidget* parent) : QGroupBox(parent), frame_(frame, this)
    {
        applyLook(*this, frame);
        setTitle(toQt(frame.caption()));
    }
    void setCaption(std::string const& caption) override { setTitle(toQt(caption)); }

private:
    Binding<Frame, CaptionPeer> frame_;
};

class ListWidget final : public QListWidget, public ListBoxPeer, public Mirror {
public:
    void letGo() override { list_.release(); }
    ListWidget(ListBox& list, QWidget* parent) : QListWidget(parent), list_(list, this)
    {
        applyLook(*this, list);
        setSelectionMode(QAbstractItemView::SingleSelection);
        for (std::string const& item : list.items())
            QListWidget::addItem(toQt(item));
        lines_ = LineAnnouncer::forList(*this, list.items());
    }
    void addItem(std::string const& item) override
    {
        QListWidget::addItem(toQt(item));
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
    void removeItem(int index) override { delete takeItem(index); }

private:
    Binding<ListBox, ListBoxPeer> list_;
    bool scrollPending_ = false;
    std::unique_ptr<LineAnnouncer> lines_;
};

class LineEdit final : public QLineEdit, public TextBoxPeer, public Mirror {
public:
    void letGo() override { box_.release(); }
    LineEdit(TextBox& box, QWidget* parent) : QLineEdit(parent), box_(box, this)
    {
        applyLook(*this, box);
        QLineEdit::setText(toQt(box.text()));
        // Typing, pasting, cutting and undoing all come here; setText does not.
        connect(this, &QLineEdit::textEdited,
            [this](QString const& text) { onModel(box_, [&](TextBox& model) { model.edit(text.toStdString()); }); });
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
            onModel(box_, [](TextBox& model) { model.pressKey(kEnterKey); });
            event->accept();
            return;
        }
        pressKeys(event->text());
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Text from an input method comes without key events: a key press for each
        // character it adds.
        pressKeys(event->commitString());
        QLineEdit::inputMethodEvent(event);
    }

private:
    void pressKeys(QString const& text)
    {
        std::string const utf8 = text.toStdString();
        forEachCharacter(utf8, [this](char32_t code) {
            onModel(box_, [code](TextBox& model) { model.pressKey(static_cast<int>(code)); });
        });
    }

    Binding<TextBox, TextBoxPeer> box_;
};

class LabelWidget final : public QLabel, public CaptionPeer, public Mirror {
public:
    void letGo() override { label_.release(); }
    LabelWidget(Label& label, QWidget* parent) : QLabel(parent), label_(label, this)
    {
        applyLook(*this, label);
        setText(toQt(label.caption()));
        setAlignment(
            label.look().align == Align::Center ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    }
    void setCaption(std::string const& caption) override { setText(toQt(caption)); }

private:
    Binding<Label, CaptionPeer> label_;
};

class ButtonWidget final : public QPushButton, public CaptionPeer, public Mirror {
public:
    void letGo() override { button_.release(); }
    ButtonWidget(Button& button, QWidget* parent) : QPushButton(parent), button_(button, this)
    {
        applyLook(*this, button);
        setText(toQt(button.caption()));
        connect(this, &QPushButton::clicked, [this] { onModel(button_, [](Button& model) { model.click(); }); });
    }
    void setCaption(std::string const& caption) override { setText(toQt(caption)); }

private:
    Binding<Button, CaptionPeer> button_;
};

class CheckWidget final : public QCheckBox, public CheckBoxPeer, public Mirror {
public:
    void letGo() override { box_.release(); }
    CheckWidget(CheckBox& box, QWidget* parent) : QCheckBox(parent), box_(box, this)
    {
        applyLook(*this, box);
        setText(toQt(box.caption()));
        setChecked(box.checked());
        connect(this, &QCheckBox::clicked, [this] {
            onModel(box_, [this](CheckBox& model) {
                model.click();
                // The model decides; the widget shows what it holds.
                setChecked(model.checked());
            });
        });
    }
    void setCaption(std::string const& caption) override { setText(toQt(caption)); }
    void setValue(int value) override { setChecked(value == 1); }

private:
    Binding<CheckBox, CheckBoxPeer> box_;
};

class OptionWidget final : public QRadioButton, public OptionButtonPeer, public Mirror {
public:
    void letGo() override { option_.release(); }
    OptionWidget(OptionButton& option, QWidget* parent) : QRadioButton(parent), option_(option, this)
    {
        applyLook(*this, option);
        setText(toQt(option.caption()));
        setChecked(option.value());
        connect(this, &QRadioButton::clicked, [this] {
            onModel(option_, [this](OptionButton& model) {
                model.click();
                setChecked(model.value());
            });
        });
    }
    void setCaption(std::string const& caption) override { setText(toQt(caption)); }
    void setValue(bool value) override { setChecked(value); }

private:
    Binding<OptionButton, OptionButtonPeer> option_;
};

// Makes the widget of each control inside its container's widget.
class PeerMaker final : public ControlVisitor {
public:
    PeerMaker(QWidget* client) : client_(client) {}

    QWidget* widgetOf(Control const& control) const
    {
        auto found = made_.find(&control);
        return found == made_.end() ? nullptr : found->second;
    }

    void visit(Frame& frame) override { made(frame, new FrameWidget(frame, parentOf(frame))); }
    void visit(ListBox& list) override { made(list, new ListWidget(list, parentOf(list))); }
    void visit(TextBox& box) override { made(box, new LineEdit(box, parentOf(box))); }
    void visit(Label& label) override { made(label, new LabelWidget(label, parentOf(label))); }
    void visit(Button& button) override { made(button, new ButtonWidget(button, parentOf(button))); }
    void visit(CheckBox& box) override { made(box, new CheckWidget(box, parentOf(box))); }
    void visit(OptionButton& option) override { made(option, new OptionWidget(option, parentOf(option))); }

private:
    QWidget* parentOf(Control& control) const
    {
        if (auto* frame = dynamic_cast<Frame*>(&control.container()))
            return widgetOf(*frame);
        return client_;
    }
    void made(Control& control, QWidget* widget) { made_[&control] = widget; }

    QWidget* client_;
    std::map<Control const*, QWidget*> made_;
};

class WindowWidget final : public QWidget, public WindowPeer, public Mirror {
public:
    void letGo() override { window_.release(); }
    explicit WindowWidget(Window& window) : window_(window, this)
    {
        WindowLook const& look = window.look();
        setObjectName(toQt(window.name()));
        setWindowTitle(toQt(look.caption));
        setAttribute(Qt::WA_DeleteOnClose, false);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (!window.menus().empty()) {
            auto* bar = new QMenuBar(this);
            for (Menu const* menu : window.menus()) {
                QMenu* shown = bar->addMenu(toQt(menu->caption()));
                shown->setObjectName(toQt(menu->name()));
                for (MenuItem const& item : menu->items()) {
                    if (item.isSeparator())
                        shown->addSeparator();
                    else
                        shown->addAction(toQt(item.caption))->setObjectName(toQt(item.name));
                }
            }
            layout->setMenuBar(bar);
        }
        auto* client = new QWidget(this);
        client->setObjectName("client");
        layout->addWidget(client, 1);

        PeerMaker maker(client);
        for (Control* control : window.controls())
            control->accept(maker);
        // Controls of the window itself that lie over a frame stay above it.
        for (Control* control : window.controls())
            if (&control->container() == &window && !dynamic_cast<Frame*>(control))
                maker.widgetOf(*control)->raise();

        QWidget* previous = nullptr;
        for (Control* control : window.tabOrder()) {
            QWidget* widget = maker.widgetOf(*control);
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        std::vector<Control*> const order = window.tabOrder();
        firstFocus_ = order.empty() ? nullptr : maker.widgetOf(*order.front());

        QSize const clientSize(pixels(look.client.width), pixels(look.client.height));
        int const barHeight = layout->menuBar() ? layout->menuBar()->sizeHint().height() : 0;
        if (look.border == Border::FixedSingle) {
            setFixedSize(clientSize.width(), clientSize.height() + barHeight);
            Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (look.minButton)
                flags |= Qt::WindowMinimizeButtonHint;
            if (look.maxButton)
                flags |= Qt::WindowMaximizeButtonHint;
            setWindowFlags(flags);
        } else {
            resize(clientSize.width(), clientSize.height() + barHeight);
        }
        if (look.placement == Placement::CenterScreen) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect const area = screen->availableGeometry();
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        }
        if (firstFocus_)
            firstFocus_->setFocus(Qt::OtherFocusReason);
    }

    void raise() override { QWidget::raise(); }
    void activate() override
    {
        QWidget::raise();
        activateWindow();
        if (firstFocus_ && !isAncestorOf(QApplication::focusWidget()))
            firstFocus_->setFocus(Qt::ActiveWindowFocusReason);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The model closes the window, running its unload step; the shell then drops
        // this widget.
        event->ignore();
        onModel(window_, [](Window& window) { window.close(); });
    }

private:
    Binding<Window, WindowPeer> window_;
    QWidget* firstFocus_ = nullptr;
};

} // namespace

QStringList installedFamilies(QStringList const& wanted)
{
    static QStringList const installed = QFontDatabase::families();
    QStringList found;
    for (QString const& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive))
            found << family;
    return found.isEmpty() ? wanted : found;
}

int pixels(int twips)
{
    QScreen const* screen = QGuiApplication::primaryScreen();
    double const dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

QtShell::QtShell(Application& application) : application_(application)
{
    application_.setBackend(this);
}

QtShell::~QtShell()
{
    application_.setBackend(nullptr);
    for (auto& [window, widget] : widgets_)
        delete widget.data();
}

void QtShell::windowShown(Window& window, bool activate)
{
    QPointer<QWidget>& widget = widgets_[&window];
    if (!widget) {
        widget = new WindowWidget(window);
        widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        widget->show();
    }
    if (activate)
        static_cast<WindowWidget*>(widget.data())->activate();
    else
        widget->raise();
}

void QtShell::windowClosed(Window& window)
{
    auto found = widgets_.find(&window);
    if (found == widgets_.end())
        return;
    if (QWidget* widget = found->second) {
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (auto* mirror = dynamic_cast<Mirror*>(child))
                mirror->letGo();
        dynamic_cast<Mirror&>(*widget).letGo();
        widget->hide();
        widget->deleteLater();
    }
    widgets_.erase(found);
}

QWidget* QtShell::widgetOf(Window const& window) const
{
    auto found = widgets_.find(&window);
    return found == widgets_.end() ? nullptr : found->second.data();
}

} // namespace shell::qt
