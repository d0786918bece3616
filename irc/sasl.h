#pragma once

// The pieces of a SASL PLAIN login: whether the server offers it, and the lines that
// carry the account and password.

#include "secret.h"

#include <string>
#include <string_view>
#include <vector>

namespace irc {

std::string base64(std::string_view bytes);

// Whether a CAP LS list offers SASL with the PLAIN mechanism ("sasl" alone offers
// every mechanism, "sasl=EXTERNAL,PLAIN" names them).
bool offersSaslPlain(std::string_view capabilities);

// The parameters of the AUTHENTICATE lines that log `account` in with `password`:
// the payload in pieces of 400 bytes, and a "+" after a last piece of full length.
std::vector<std::string> saslPlainPieces(std::string_view account, Secret const& password);

} // namespace irc
