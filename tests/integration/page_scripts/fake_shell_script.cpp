#include "fake_shell_script.h"

namespace zelvo::testing {

// Each call is logged before its answer is looked up, so throwing and rejected calls show in the
// log too. An entry's "throw" is tried before "reject", and "reject" before "fulfil".
std::string fake_shell_script(const nlohmann::json& answers) {
  return R"js((() => {
  const answers = )js" + answers.dump() + R"js(;
  const calls = [];
  // JSON would turn NaN, the infinities and -0 into null or 0 and hide a
  // wrong argument, so those numbers are recorded as text.
  const exact = (key, value) =>
    typeof value === "number" && (!Number.isFinite(value) || Object.is(value, -0))
      ? "number:" + (Object.is(value, -0) ? "-0" : String(value))
      : value;
  const shell = {
    invoke(command, args) {
      const copied = args === undefined ? "undefined" : JSON.parse(JSON.stringify(args, exact));
      calls.push({ command, args: copied });
      const answer = answers[command] ?? {};
      if ("throw" in answer) throw new Error(answer.throw);
      if ("reject" in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer.fulfil ?? null);
    },
  };
  Object.defineProperty(window, "__ZELVO_SHELL__", { value: shell });
  Object.defineProperty(window, "__shellCalls", { value: calls });
})();
)js";
}

}  // namespace zelvo::testing
