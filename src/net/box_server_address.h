#pragma once

#include <string>
#include <string_view>

namespace qvr {

// The box server, "host" or "host:port": the environment variable
// QVR_BOX_SERVER when it is set and not empty, otherwise the address this
// library was built with (empty when none was given). Read anew for every
// download, so a host can change it at any time.
std::string boxServerAddress();

// True for a host name, an IPv4 literal or a bracketed IPv6 literal, each
// optionally followed by ":port" (1..65535). Anything else (empty, or holding
// a slash, a space, '@', '?' and the like) could not be put into a request
// URL as a server address alone.
bool isValidServerAddress(std::string_view address);

}  // namespace qvr
