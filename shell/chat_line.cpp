/*
 * Builds chat lines and recognises them piece by piece without allocating.
 */
#include "chat_line.h"

namespace shell {

std::string chatLine(std::string_view who, std::string_view text)
{
    std::string line;
    line.reserve(who.size() + text.size() + 2);
    line += '(';
    line += who;
    line += ')';
    line += text;
    return line;
}

std::string stampedChatLine(std::string_view time, std::string_view who, std::string_view text)
{
    std::string line;
    line.reserve(time.size() + who.size() + text.size() + 4);
    line += '[';
    line += time;
    line += ']';
    line += chatLine(who, text);
    return line;
}

bool isChatLine(std::string_view line, std::string_view who, std::string_view text)
{
    // The size test comes first because it guarantees the two characters that the later indexing
    // needs. For "Al" and "hi" the size is 6, with ')' at 3 and the text from 4.
    return line.size() == who.size() + text.size() + 2 && line.front() == '(' && line.substr(1, who.size()) == who &&
        line[who.size() + 1] == ')' && line.substr(who.size() + 2) == text;
}

} // namespace shell
