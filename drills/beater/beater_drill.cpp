#include "beater_drill.h"
#include "beater_description.h"

#include "text.h"

#include <array>
#include <string_view>

namespace beaterdrill {

using namespace shell;

namespace {

constexpr std::string_view kPlayer = "W-Player-Postion";
constexpr std::string_view kDodges = "Dodges Crassle";
constexpr std::string_view kHits = "----- CRASSLE HITS PLAYER -----";
constexpr std::string_view kMisses = "----- CRASSLE MISSES PLAYER -----";

constexpr std::string_view kOpening = "hits crassle at ";
// An opening hit has at least this many characters, a follow-up hit at least
// kShortestHit and fewer than this.
constexpr std::size_t kOpeningLength = 22;
constexpr std::size_t kShortestHit = 9;

struct BodyPart {
    std::string_view name;
    std::string_view openingSuffix;
    std::string_view followPrefix;
    std::string_view followSuffix;
};

// The order in which an entered line is tested.
constexpr std::array<BodyPart, 6> kParts{{
    {"arm", " arm", "hits ", " arm"},
    {"leg", " leg", "hits ", " leg"},
    {"foot", "foot", "hits", " foot"},
    {"head", "head", "hits", " head"},
    {"back", "back", "hits", " back"},
    {"hand", "hand", "hits", " hand"},
}};

// The player text of `line`, `length` characters long, taken by position: what an
// opening hit has between its beginning and its four-character suffix, or what a
// follow-up hit at `part` has between its prefix and suffix, which always take nine
// characters together. A line too short for either has none.
std::string playerText(std::string_view line, std::size_t length, BodyPart const& part)
{
    if (length >= kOpeningLength)
        return std::string(
            core::characters(line, core::characterCount(kOpening), length - core::characterCount(kOpening) - 4));
    if (length >= kShortestHit)
        return std::string(core::characters(line, core::characterCount(part.followPrefix), length - 9));
    return {};
}

std::string concat(std::string_view a, std::string_view b, std::string_view c)
{
    std::string joined;
    joined.reserve(a.size() + b.size() + c.size());
    joined += a;
    joined += b;
    joined += c;
    return joined;
}

} // namespace

BeaterDrill::BeaterDrill(Application& application)
    : PracticeWindow(
          application, "Vorlash V1.0 - Qorvane ", {7770, 4770}, "------ Welcome To Vorlash - Qorvane -------")
{
    usePracticeControls({List1, Text1, Text2, nullptr, Timer2, delayOptions, &Auto});
    Text1.onKeyPress = [this](int code) { text1KeyPress(code); };
    Command1.onClick = [this] { command1Click(); };
    Form2.onEnter = [this] { form2Text3Enter(); };
    Timer1.onTick = [this] { timer1Tick(); };
    Timer3.onTick = [this] { timer3Tick(); };
    Timer4.onTick = [this] { timer4Tick(); };
}

void BeaterDrill::formLoad()
{
    postBanner();
    Option4.setValue(true);
    Check2.setValue(1);
}

void BeaterDrill::formUnload()
{
    Form2.close();
}

std::vector<Control*> BeaterDrill::tabOrder()
{
    std::vector<Control*> order = PracticeWindow::tabOrder();
    order.push_back(&List3);
    return order;
}

void BeaterDrill::text1KeyPress(int code)
{
    if (code == kEnterKey)
        submit(Text1);
}

void BeaterDrill::command1Click()
{
    Form2.show();
    Form2.setFocus();
}

void BeaterDrill::form2Text3Enter()
{
    submit(Form2.Text3);
}

void BeaterDrill::submit(TextBox& input)
{
    std::string const line = input.text();
    std::size_t const length = core::characterCount(line);
    echo(line);

    bool hit = false;
    if (length >= kShortestHit) {
        bool const opening = length >= kOpeningLength;
        for (BodyPart const& part : kParts) {
            // Arm and leg take the player text one character further on than the
            // four-letter parts, since their prefix ends with the space.
            std::string const player = playerText(line, length, part);
            if (opening && lastLineIsMove(concat(kOpening, player, part.openingSuffix))) {
                Timer1.setEnabled(true);
                Check.setValue(1);
                openingAt_ = application().clock().now();
                openingPart_ = part.name;
                followUpAt_.reset();
                wrongLineAt_.reset();
                hit = true;
            } else if (!opening && lastLineIsMove(concat(part.followPrefix, player, part.followSuffix))) {
                if (Check.checked() && openingAt_)
                    followUpAt_ = application().clock().now();
                Check.setValue(0);
                hit = true;
            }
        }
    }
    // The record tells a miss that came of a wrong line from one that came of none.
    if (!hit && Check.checked() && openingAt_ && !wrongLineAt_)
        wrongLineAt_ = application().clock().now();
    input.setText({});
}

void BeaterDrill::timer1Tick()
{
    // The skip flag, set at load, makes the first dodge after start wait one more
    // period.
    if (!Check2.checked()) {
        append(chatLine(kPlayer, kDodges));
        Timer1.setEnabled(false);
    }
    Check2.setValue(0);
}

void BeaterDrill::timer3Tick()
{
    pollDelayOptions(delayOptions, {&Timer1});
}

void BeaterDrill::timer4Tick()
{
    if (!isChatLine(lastLine(), kPlayer, kDodges))
        return;
    Attempt hit{.kind = kHit, .outcome = Check.checked() ? outcomes::kMisses : outcomes::kHits, .move = openingPart_};
    Time const dodge = lineTime(List1.count() - 1);
    if (openingAt_ && followUpAt_) {
        hit.reactionMs = msBetween(*openingAt_, *followUpAt_);
        hit.secondMs = msBetween(*followUpAt_, dodge);
    } else if (Check.checked() && openingAt_ && wrongLineAt_) {
        hit.secondMs = msBetween(*wrongLineAt_, dodge);
    }
    record(std::move(hit));
    openingAt_.reset();
    followUpAt_.reset();
    wrongLineAt_.reset();
    append(std::string(Check.checked() ? kMisses : kHits));
}

} // namespace beaterdrill
