#pragma once

// D-Bus object paths made from dotted ids (application ids, desktop file ids),
// the way GApplication makes its own: each dot starts an element and a dash
// becomes an underscore, "org.example.my-app" → "/org/example/my_app".

#include <string>
#include <string_view>

namespace zelvo::shell {

// Any text gives a valid path: a character that an element cannot hold
// becomes an underscore, and empty elements ("a..b", a leading or trailing
// dot) are left out; an id with no element at all gives "/".
std::string bus_object_path(std::string_view dotted_id);

}  // namespace zelvo::shell
