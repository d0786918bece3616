#include "drills/beater/beater_drill.h"

#include "shell/text.h"

#include <array>
#include <string_view>

namespace beaterdrill {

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
    std::string_view openingSuffix;
    std::string_view followPrefix;
    std::string_view followSuffix;
};

// The order in which an entered line is tested.
constexpr std::array<BodyPart, 6> kParts{{
    {" arm", "hits ", " arm"},
    {" leg", "hits ", " leg"},
    {"foot", "hits", " foot"},
    {"head", "hits", " head"},
    {"back", "hits", " back"},
    {"hand", "hits", " hand"},
}};

// The player text of `line`, `length` characters long, taken by position: what an
// opening hit has between its beginning and its four-character suffix, or what a
// follow-up hit at `part` has between its prefix and suffix, which always take nine
// characters together. A line too short for either has none.
std::string playerText(std::string_view line, std::size_t length, BodyPart const& part)
{
    if (length >= kOpeningLength)
        return std::string(characters(line, characterCount(kOpening), length - characterCount(kOpening) - 4));
    if (length >= kShortestHit)
        return std::string(characters(line, characterCount(part.followPrefix), length - 9));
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
    usePracticeControls({List1, Text1, Text2, nullptr, Timer2});
    Text1.onKeyPress = [this](int code) {
        if (code == kEnterKey)
            submit(Text1, target);
    };
    Form2.onEnter = [this] { submit(Form2.Text3, scriptRomTarget); };
    Command1.onClick = [this] {
        Form2.show();
        Form2.setFocus();
    };
    Timer1.onTick = [this] { dodge(); };
    Timer3.onTick = [this] { pollOptions(); };
    Timer4.onTick = [this] { judge(); };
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

void BeaterDrill::submit(TextBox& input, Variable<std::string>& player)
{
    std::string const line = input.text();
    std::size_t const length = characterCount(line);
    // The player text is taken before the echo, where the first parts tested want it.
    player = playerText(line, length, kParts.front());
    echo(line);

    if (length >= kShortestHit) {
        bool const opening = length >= kOpeningLength;
        for (BodyPart const& part : kParts) {
            // Arm and leg take the player text one character further on than the
            // four-letter parts, since their prefix ends with the space.
            player = playerText(line, length, part);
            if (opening && lastLineIsMove(concat(kOpening, player.get(), part.openingSuffix))) {
                Timer1.setEnabled(true);
                Check.setValue(1);
                input.setText({});
            } else if (!opening && lastLineIsMove(concat(part.followPrefix, player.get(), part.followSuffix))) {
                Check.setValue(0);
                input.setText({});
            }
        }
    }
    input.setText({});
}

void BeaterDrill::dodge()
{
    if (!Check2.checked()) {
        append(chatLine(kPlayer, kDodges));
        Check2.setValue(1);
        Timer1.setEnabled(false);
    }
    if (Check2.checked())
        Check2.setValue(0);
}

void BeaterDrill::judge()
{
    if (!isChatLine(lastLine(), kPlayer, kDodges))
        return;
    append(std::string(Check.checked() ? kMisses : kHits));
}

void BeaterDrill::pollOptions()
{
    struct Choice {
        OptionButton& option;
        int period;
    };
    for (Choice const& choice : {Choice{Option1, 2500}, Choice{Option2, 3000}, Choice{Option3, 3500},
             Choice{Option4, 4000}, Choice{Option5, 4500}, Choice{Option6, 5000}, Choice{Option7, 5500},
             Choice{Option8, 6000}, Choice{Option9, 1000}})
        if (choice.option.value())
            Timer1.setInterval(choice.period);
}

} // namespace beaterdrill
