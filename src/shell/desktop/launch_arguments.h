#pragma once

// What the application takes from its command line: only the URIs a
// deep-link launch hands it. Every other argument (options such as "--foo",
// plain words, file names) is dropped before the backend sees the command
// line, so an unknown option neither stops start-up nor keeps a second launch
// from reaching the running copy.

#include <string>
#include <string_view>
#include <vector>

namespace zelvo::shell {

// Whether `argument` starts with a URI scheme and its colon
// (ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"). A one-letter scheme is
// not taken as one: "C:" is a drive, never a link.
bool looks_like_uri(std::string_view argument);

// The program name (the first argument, kept as it is) followed by the
// arguments that look like URIs, in their order.
std::vector<std::string> launch_arguments(const std::vector<std::string>& arguments);

}  // namespace zelvo::shell
