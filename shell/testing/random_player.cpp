/*
 * Plays the part of a user by turning random numbers into actions on the open windows and on the
 * clock. Each step() draws a number from 0 to 99 to choose a branch, and a branch that has nothing
 * to act on falls through to the later ones, down to a plain clock advance. run() logs what each
 * step did, calls the check after it and stops at the first failure. All draws come from one
 * engine seeded in the constructor, so adding, removing or reordering a draw changes what an
 * existing seed plays.
 */
#include "testing/random_player.h"

#include "text.h"

#include <sstream>

namespace shell::testing {

namespace {

constexpr std::size_t kLogLength = 40;

// The names include an empty one, a blank, one beyond ASCII and one with brackets, because a chat
// line wraps the nickname in brackets and "a(b)c" puts further brackets inside.
std::vector<std::string> const kNicknames{
    "NickName", "", "Zoë", "a(b)c", "W-Player-Postion", "E-Keeper", "Wisket", " "};
std::vector<std::string> const kNoise{"", " ", "hello", "::", "()", "(NickName)", "é", "🙂", "\t", "ready ", "READY"};

} // namespace

std::string sharedInvariants(PracticeWindow const& window, Scheduler const& scheduler)
{
    int const lines = window.transcript().count();
    if (lines < 1 || lines > kTranscriptLimit)
        return "the transcript holds " + std::to_string(lines) + " lines";
    if (scheduler.boundHits() > 0)
        return "settling reached its bound";
    return {};
}

bool isAnyonesChatLine(std::string_view line, std::string_view text)
{
    // The 2 stands for the two brackets, so "()up" passes for "up" with an empty nickname. The
    // size test must come first, as it keeps the index in the last test from wrapping below zero.
    // A line that starts with a time stamp fails on its first character.
    return line.size() >= text.size() + 2 && line.front() == '(' && line.ends_with(text) &&
        line[line.size() - text.size() - 1] == ')';
}

RandomPlayer::RandomPlayer(Session& session, std::vector<Window*> windows, PlayerSetup setup, std::uint32_t seed)
    : session_(session), windows_(std::move(windows)), setup_(std::move(setup)), seed_(seed), engine_(seed)
{
}

std::string RandomPlayer::mutated(std::string text)
{
    // An empty text has no position to draw, and number(0, -1) would be an invalid range.
    if (text.empty())
        return "x";
    auto const at = static_cast<std::size_t>(number(0, static_cast<int>(text.size()) - 1));
    switch (number(0, 3)) {
    case 0:
        text.erase(at, 1);
        break;
    case 1:
        text.insert(at, 1, 'x');
        break;
    case 2:
        // The cast to unsigned char is needed because toupper() is undefined for negative values,
        // which bytes beyond ASCII can have. A byte that is no lowercase letter may come back
        // unchanged.
        text[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        break;
    default:
        text += ' ';
        break;
    }
    return text;
}

std::string RandomPlayer::randomLine()
{
    // With moves to choose from, 0 to 5 gives an exact move, 6 and 7 an altered one, and 8 and 9
    // noise. Without moves, every draw ends in noise.
    int const kind = number(0, 9);
    if (kind < 6 && !setup_.moves.empty())
        return pick(setup_.moves);
    if (kind < 8 && !setup_.moves.empty())
        return mutated(pick(setup_.moves));
    return pick(kNoise);
}

std::vector<Control*> RandomPlayer::clickable() const
{
    std::vector<Control*> controls;
    for (Window* window : windows_) {
        if (!window->isOpen())
            continue;
        for (Control* control : window->controls()) {
            bool const canClick = dynamic_cast<Button*>(control) || dynamic_cast<CheckBox*>(control) ||
                dynamic_cast<OptionButton*>(control);
            if (canClick && control->visible() && control->enabled())
                controls.push_back(control);
        }
    }
    return controls;
}

TextBox* RandomPlayer::typingInto()
{
    // Without further input lines the player draws no number here, so that sessions
    // of drills that have none replay as they always did.
    if (setup_.otherInputs.empty())
        return setup_.input;
    std::vector<TextBox*> open{setup_.input};
    for (TextBox* box : setup_.otherInputs)
        if (box->window().isOpen())
            open.push_back(box);
    // The main input stands first whether or not its window is open, so the list is never empty,
    // which pick() requires.
    return pick(open);
}

std::string RandomPlayer::step()
{
    // For example, 42 without a nickname box goes on to the click branch, and with nothing to
    // click it ends in the clock advance.
    int const kind = number(0, 99);
    if (kind < 40 && setup_.input) {
        TextBox& box = *typingInto();
        std::string const line = randomLine();
        bool const enterToo = number(0, 9) > 0;
        if (enterToo)
            enter(box, line);
        else
            type(box, line);
        std::string const where = &box == setup_.input ? "" : " in " + box.window().name();
        return (enterToo ? "enter \"" : "type \"") + line + "\"" + where;
    }
    if (kind < 45 && setup_.nickname) {
        std::string const nickname =
            setup_.moreNicknames.empty() || number(0, 1) == 0 ? pick(kNicknames) : pick(setup_.moreNicknames);
        setup_.nickname->edit(nickname);
        return "nickname \"" + nickname + "\"";
    }
    if (kind < 65) {
        std::vector<Control*> const controls = clickable();
        if (!controls.empty()) {
            Control* control = pick(controls);
            if (auto* button = dynamic_cast<Button*>(control))
                button->click();
            else if (auto* box = dynamic_cast<CheckBox*>(control))
                box->click();
            else if (auto* option = dynamic_cast<OptionButton*>(control))
                option->click();
            // The names are read after the click, so a handler must not destroy the control that
            // was clicked.
            return "click " + control->window().name() + "." + control->name();
        }
    }
    if (kind < 70 && !setup_.extraActions.empty()) {
        auto const& [name, action] = pick(setup_.extraActions);
        action();
        return name;
    }
    if (kind < 72) {
        // A jump moves the clock in one go, so timers can be late by several periods, whereas
        // advance() serves them at their due times. Both ranges need longestWait to be at least 1.
        int const ms = number(1, setup_.longestWait * 3);
        session_.clock.jump(ms);
        return "jump " + std::to_string(ms) + " ms";
    }
    int const ms = number(1, setup_.longestWait);
    session_.clock.advance(ms);
    return "advance " + std::to_string(ms) + " ms";
}

std::string RandomPlayer::run(int events, std::function<std::string()> const& check)
{
    for (int i = 0; i < events; ++i) {
        log_.push_back(step());
        if (log_.size() > kLogLength)
            log_.pop_front();
        std::string const failure = check();
        if (failure.empty())
            continue;
        std::ostringstream report;
        // The event number counts from the start of this call, while the engine and the log carry
        // on from earlier steps.
        report << failure << "\nseed " << seed_ << ", event " << i << "; the last events:\n";
        for (std::string const& event : log_)
            report << "  " << event << "\n";
        return report.str();
    }
    return {};
}

} // namespace shell::testing
