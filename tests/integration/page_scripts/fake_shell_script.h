#pragma once

// A stand-in for the shell bridge object, as a document-start user script.
// It records every invoke call in window.__shellCalls (command and arguments,
// copied as JSON the way the real bridge sends them) and answers from a
// table chosen by the test.

#include <string>

#include <nlohmann/json.hpp>

namespace zelvo::testing {

// answers maps a command name to one of
//   {"fulfil": <value>}  the promise fulfils with the value,
//   {"reject": "<text>"} the promise rejects with the text,
//   {"throw": "<text>"}  invoke throws before returning a promise.
// Commands without an entry fulfil with null, as the app's commands do.
std::string fake_shell_script(const nlohmann::json& answers = nlohmann::json::object());

}  // namespace zelvo::testing
