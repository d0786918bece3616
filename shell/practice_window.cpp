/*
 * Runs what drill windows share: the transcript, the recording of attempts, the delay options with
 * their auto pace, the caption, and lines entered by code. usePracticeControls() has to come
 * before whatever reads practice(). Lines reach the transcript through showLine(), which stores a
 * time beside each, and append() also tells onPosted. Under auto, a recorded attempt goes on to
 * the pace, whose answer comes back as a chosen delay option.
 */
#include "practice_window.h"

#include "companion_window.h"
#include "text.h"

#include <cassert>
#include <chrono>

namespace shell {

PracticeWindow::PracticeWindow(Application& application, std::string caption, Size client, std::string banner)
    : Window(application, "Form1", WindowLook{std::move(caption), client}), banner_(std::move(banner))
{
}

PracticeWindow::~PracticeWindow()
{
    // Takes back the hook that captures this window. The pace is not owned here, so it must still
    // exist at this point or have been unset before.
    setPace(nullptr);
}

void PracticeWindow::usePracticeControls(PracticeControls controls)
{
    controls.transcript.setAccessibleName("Transcript");
    controls.input.setAccessibleName("Input line");
    controls.nickname.setAccessibleName("NickName");
    controls.trimmer.onTick = [this] {
        if (transcript().count() <= kTranscriptLimit)
            return;
        // The oldest line and its time go together, which keeps lineTimes_ matched to the
        // transcript index by index. One line goes per tick, so a burst can stand above the limit
        // for a while.
        transcript().removeItem(0);
        lineTimes_.pop_front();
    };
    if (controls.autoPace) {
        controls.autoPace->onClick = [this] { autoPaceClick(); };
        for (DelayOption const& each : controls.delayOptions)
            each.option.onClick = [this] { delayOptionClick(); };
    }
    controls_ = std::make_unique<PracticeControls>(controls);
}

PracticeControls const& PracticeWindow::practice() const
{
    assert(controls_ && "a drill window must call usePracticeControls");
    return *controls_;
}

bool PracticeWindow::stampsTime() const
{
    return practice().timeOption && practice().timeOption->checked();
}

std::string const& PracticeWindow::lastLine() const
{
    // In an empty transcript the index is -1, which item() reads as an empty line.
    return transcript().item(transcript().count() - 1);
}

std::string const& PracticeWindow::lineBeforeLast() const
{
    return transcript().item(transcript().count() - 2);
}

void PracticeWindow::append(std::string line)
{
    showLine(line);
    if (onPosted)
        onPosted(line);
}

void PracticeWindow::showLine(std::string line)
{
    transcript().addItem(std::move(line));
    lineTimes_.push_back(application().clock().now());
}

void PracticeWindow::echo(std::string_view text)
{
    if (!enteringAsTrainee_) {
        postChatLine(nickname(), text);
        return;
    }
    // Clearing the flag here keeps only the first echo of an entered line from onPosted; a further
    // echo during the same Enter is posted as usual.
    enteringAsTrainee_ = false;
    showLine(chatLineNow(nickname(), text));
}

Time PracticeWindow::lineTime(int index) const
{
    // An index without a line reads as now, so a span measured from it to the present comes out
    // near 0.
    if (index < 0 || static_cast<std::size_t>(index) >= lineTimes_.size())
        return application().clock().now();
    return lineTimes_[static_cast<std::size_t>(index)];
}

int PracticeWindow::msBetween(Time from, Time to)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

void PracticeWindow::record(Attempt attempt)
{
    Recorder* recorder = recorder_ ? recorder_ : application().recorder();
    if (!recorder)
        return;
    attempt.wallMs = application().timeOfDay().epochMs();
    attempt.periodMs = chosenPeriod(practice().delayOptions);
    attempt.timeOption = stampsTime();
    attempt.nickname = nickname();
    // The pace counts what the record counts: an attempt kept from the record, as in a
    // session that records nothing, counts for nothing.
    if (!followsPace() || !pace_ || !recorder->keeps()) {
        recorder->record(std::move(attempt));
        return;
    }
    // The record gets a copy, because the pace still reads the attempt afterwards.
    recorder->record(attempt);
    choosePeriod(pace_->after(attempt, attempt.periodMs));
}

void PracticeWindow::setPace(PaceSetter* pace)
{
    // The former pace loses its hook first, so it can no longer move this window's options.
    // Setting the same pace again clears the hook and then sets it anew.
    if (pace_)
        pace_->onPace = nullptr;
    pace_ = pace;
    if (!pace_)
        return;
    // A pace tells on the thread of the window, and the window that set it is there
    // still: setPace(nullptr) and a later setPace() take the hook back.
    pace_->onPace = [this](int periodMs) {
        // Asked when the pace tells, not when it was set: the trainee may have left auto in the
        // meantime.
        if (followsPace())
            choosePeriod(periodMs);
    };
}

bool PracticeWindow::followsPace() const
{
    return practice().autoPace && practice().autoPace->checked();
}

void PracticeWindow::autoPaceClick()
{
    restartPace();
    // Needed when the box was just cleared: restartPace() then does nothing, and the caption would
    // keep its "auto".
    showCaption();
}

void PracticeWindow::restartPace()
{
    if (followsPace() && pace_)
        choosePeriod(pace_->begin(nickname(), chosenPeriod(practice().delayOptions)));
}

void PracticeWindow::delayOptionClick()
{
    if (!followsPace())
        return;
    // A delay chosen by hand ends auto. Setting the box by code raises no click, so
    // autoPaceClick() does not run and the caption is refreshed here.
    practice().autoPace->setValue(0);
    showCaption();
}

void PracticeWindow::choosePeriod(int periodMs)
{
    // Setting an option by code raises no click, so auto stays on. A period that none of the
    // options has leaves the choice as it was.
    for (DelayOption const& each : practice().delayOptions)
        if (each.periodMs == periodMs)
            each.option.setValue(true);
    showCaption();
}

void PracticeWindow::setCaptionNote(std::string note)
{
    captionNote_ = std::move(note);
    showCaption();
}

void PracticeWindow::showCaption()
{
    // Built from the designed caption each time, so notes do not pile up. Caption "Drill", note
    // "paused" and a chosen option "600 ms" under auto give "Drill - paused - auto: 600 ms".
    std::string caption = look().caption;
    if (!captionNote_.empty())
        caption += " - " + captionNote_;
    if (followsPace()) {
        caption += " - auto";
        for (DelayOption const& each : practice().delayOptions)
            if (each.option.value())
                caption += ": " + each.option.caption();
    }
    setCaption(std::move(caption));
}

std::string PracticeWindow::chatLineNow(std::string_view who, std::string_view text) const
{
    return stampsTime() ? stampedChatLine(application().timeOfDay().text(), who, text) : chatLine(who, text);
}

void PracticeWindow::postChatLine(std::string_view who, std::string_view text)
{
    append(chatLineNow(who, text));
}

int PracticeWindow::chosenPeriod(std::span<DelayOption const> options)
{
    for (DelayOption const& each : options)
        if (each.option.value())
            return each.periodMs;
    return 0;
}

int PracticeWindow::shortestPeriod() const
{
    int shortest = 0;
    // 0 stands for nothing found yet: periods 900, 600, 700 leave 900, 600, 600. Without options
    // the result is 0.
    for (DelayOption const& each : practice().delayOptions)
        if (shortest == 0 || each.periodMs < shortest)
            shortest = each.periodMs;
    return shortest;
}

void PracticeWindow::pollDelayOptions(std::span<DelayOption const> options, std::initializer_list<Timer*> timers)
{
    int const period = chosenPeriod(options);
    // With no option chosen the timers keep the intervals they have.
    if (period == 0)
        return;
    for (Timer* timer : timers)
        timer->setInterval(period);
}

std::string PracticeWindow::delayCaption(std::span<DelayControl const> delays, std::string_view name)
{
    for (DelayControl const& delay : delays)
        if (delay.name == name)
            return std::string(delay.caption);
    assert(false && "the delay table names no such option");
    return {};
}

std::vector<DelayOption> PracticeWindow::delayOptionsOf(std::span<DelayControl const> delays) const
{
    std::vector<DelayOption> options;
    // The table is the outer loop, so the options come out in its order and not in that of the
    // window's controls.
    for (DelayControl const& delay : delays)
        for (Control* control : controls())
            if (auto* option = dynamic_cast<OptionButton*>(control); option && option->name() == delay.name)
                options.push_back({*option, delay.periodMs});
    assert(options.size() == delays.size() && "the window lacks an option of its delay table");
    return options;
}

void PracticeWindow::divertOwnInput(std::function<void(TextBox& box)> onEnter)
{
    TextBox& input = inputLine();
    CompanionWindow* other = companion();
    // Only the first diversion puts the drill's handlers aside. A second one would otherwise save
    // the diverting handler as the drill's own, and the real one would be lost.
    if (!diverted_) {
        diverted_ = true;
        drillKeyPress_ = std::move(input.onKeyPress);
        if (other) {
            companionEnter_ = other->onEnter;
            companionSend_ = other->onSend;
        }
    }
    if (!onEnter) {
        diverted_ = false;
        input.onKeyPress = std::move(drillKeyPress_);
        drillKeyPress_ = nullptr;
        if (other) {
            other->onEnter = std::move(companionEnter_);
            other->onSend = std::move(companionSend_);
        }
        return;
    }
    // While diverted, the drill's handler sees no keys at all, and those other than Enter are
    // dropped.
    input.onKeyPress = [onEnter, &input](int code) {
        if (code == kEnterKey)
            onEnter(input);
    };
    if (other) {
        other->onEnter = [onEnter, other] { onEnter(other->Text3); };
        // "Send" is diverted only where the drill gave it something to do.
        if (companionSend_)
            other->onSend = [onEnter, other] { onEnter(other->Text3); };
    }
}

void PracticeWindow::enterAsTrainee(std::string_view text)
{
    TextBox& input = inputLine();
    // Under a diversion the drill's own handler is the one put aside, so the line reaches the
    // drill and not whoever diverted the input.
    std::function<void(int)> const& keyPress = diverted_ ? drillKeyPress_ : input.onKeyPress;
    std::string const typed = input.text();
    input.setText(std::string(text));
    if (keyPress) {
        core::forEachCharacter(text, [&keyPress](char32_t code) { keyPress(static_cast<int>(code)); });
        // Raised for Enter alone, and lowered again afterwards in case the handler echoed nothing;
        // otherwise the trainee's next typed line would miss onPosted.
        enteringAsTrainee_ = true;
        keyPress(kEnterKey);
        enteringAsTrainee_ = false;
    }
    // What the trainee had half typed comes back, whatever the handler left in the box.
    input.setText(typed);
}

void PracticeWindow::postBanner()
{
    inputLine().setText(banner_);
    append(inputLine().text());
    inputLine().setText({});
}

std::vector<Control*> PracticeWindow::tabOrder()
{
    std::vector<Control*> order{&inputLine(), &practice().nickname};
    // A control placed directly in the window must start inside the client area: in one 4000 wide,
    // a left of 4000 is out. Controls in a frame are not measured.
    auto const inView = [this](Control const& control) {
        Rect const& r = control.rect();
        return control.visible() && control.enabled() &&
            (&control.container() != static_cast<Container const*>(this) ||
                (r.left < look().client.width && r.top < look().client.height));
    };
    auto const addAll = [&](auto isKind) {
        for (Control* control : controls())
            if (isKind(control) && inView(*control))
                order.push_back(control);
    };
    addAll([](Control* c) { return dynamic_cast<Button*>(c) != nullptr; });
    addAll([](Control* c) { return dynamic_cast<CheckBox*>(c) != nullptr; });
    addAll([](Control* c) { return dynamic_cast<OptionButton*>(c) != nullptr; });
    order.push_back(&transcript());
    return order;
}

} // namespace shell
