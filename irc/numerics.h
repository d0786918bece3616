#pragma once

// The numeric replies the bot acts on, named as the RFCs and the IRCv3 SASL and
// MONITOR extensions name them, with their numbers.

#include <string_view>

namespace irc {

enum Numeric : int {
    RPL_WELCOME = 1,
    RPL_ISUPPORT = 5,
    RPL_ISON = 303,
    RPL_NAMREPLY = 353,
    RPL_ENDOFMOTD = 376,
    ERR_NOSUCHCHANNEL = 403,
    ERR_CANNOTSENDTOCHAN = 404,
    ERR_TOOMANYCHANNELS = 405,
    ERR_UNKNOWNCOMMAND = 421,
    ERR_NOMOTD = 422,
    ERR_ERRONEUSNICKNAME = 432,
    ERR_NICKNAMEINUSE = 433,
    ERR_NICKCOLLISION = 436,
    ERR_UNAVAILRESOURCE = 437,
    ERR_NOTREGISTERED = 451,
    ERR_PASSWDMISMATCH = 464,
    ERR_YOUREBANNEDCREEP = 465,
    ERR_CHANNELISFULL = 471,
    ERR_INVITEONLYCHAN = 473,
    ERR_BANNEDFROMCHAN = 474,
    ERR_BADCHANNELKEY = 475,
    ERR_BADCHANMASK = 476,
    ERR_NEEDREGGEDNICK = 477,
    ERR_BADCHANNAME = 479,
    ERR_SECUREONLYCHAN = 489,
    ERR_CANTJOINOPERSONLY = 520,
    RPL_MONONLINE = 730,
    RPL_MONOFFLINE = 731,
    ERR_MONLISTFULL = 734,
    ERR_NICKLOCKED = 902,
    RPL_SASLSUCCESS = 903,
    ERR_SASLFAIL = 904,
    ERR_SASLTOOLONG = 905,
    ERR_SASLABORTED = 906,
    RPL_SASLMECHS = 908,
};

// The number of a numeric reply's command, such as 433 for "433"; 0 for a command
// that is no three digits.
constexpr int numericOf(std::string_view command)
{
    if (command.size() != 3)
        return 0;
    int number = 0;
    for (char c : command) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace irc
