// The title-bar script in a real web view: the published CSS properties,
// which presses drag the window, double clicks, and pages it leaves alone.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/builtin_config.h"
#include "core/script_filling.h"
#include "fake_shell_script.h"
#include "resources.h"
#include "scripted_page.h"

namespace zelvo::testing {
namespace {

using nlohmann::json;

// Expected results compare the whole list of command names in the order the page's shell received
// them, so an extra, missing or swapped command fails a case.
constexpr std::string_view kDrag = "shell:start_dragging";
constexpr std::string_view kToggle = "shell:toggle_maximize";

// A 56 px strip holding one element of each kind that a press may land on.
// The head script notes the properties before the body exists.
constexpr std::string_view kStripPage = R"html(<!doctype html>
<html><head><script>
  window.early = {
    x: document.documentElement.style.getPropertyValue("--titlebar-area-x"),
    height: document.documentElement.style.getPropertyValue("--titlebar-area-height"),
    bodyExists: document.body !== null,
  };
</script></head>
<body style="margin: 0">
<header id="strip" style="height: 56px">
  <span id="plain">Zelvo</span>
  <button id="button"><span id="in-button">b</span></button>
  <a id="link" href="/x"><span id="in-link">l</span></a>
  <a id="link-without-href">n</a>
  <input id="input"><select id="select"><option>1</option></select><textarea id="textarea"></textarea>
  <label id="label">r</label>
  <details id="details"><summary id="summary">s</summary><div id="details-content">c</div></details>
  <div id="editable" contenteditable>e</div>
  <div id="editable-true" contenteditable="true">e</div>
  <div id="editable-plaintext" contenteditable="plaintext-only">e</div>
  <div id="editable-false" contenteditable="false"><span id="in-editable-false">e</span></div>
  <div id="tabindex-0" tabindex="0">t</div>
  <div id="tabindex-minus-1" tabindex="-1">t</div>
  <div id="tabindex-minus-2" tabindex="-2">t</div>
  <div id="role-button" role="button">r</div>
  <div id="role-link" role="link">r</div>
  <div id="role-menuitem" role="menuitem">r</div>
  <div id="role-tab" role="tab"><span id="in-role-tab">r</span></div>
  <div id="role-checkbox" role="checkbox">r</div>
  <div id="role-radio" role="radio">r</div>
  <div id="role-switch" role="switch">r</div>
  <div id="role-option" role="option">r</div>
  <div id="role-presentation" role="presentation">r</div>
  <div id="role-dialog" role="dialog"><p id="in-dialog">d</p></div>
  <div id="role-alertdialog" role="alertdialog">d</div>
  <div id="role-menu" role="menu"><span id="in-menu">m</span></div>
  <div id="role-listbox" role="listbox">m</div>
</header>
<main id="content">conteúdo</main>
</body></html>)html";

// Dispatches the steps in order and reports what the page's shell received.
// A step is {type, target, button, detail, x, y}; unset members default to a
// primary single click on plain strip space.
constexpr std::string_view kDispatchSteps = R"js(
  const prevented = [];
  for (const s of steps) {
    const event = new MouseEvent(s.type, {
      button: s.button ?? 0, detail: s.detail ?? 1, clientX: s.x ?? 300, clientY: s.y ?? 20,
      bubbles: true, cancelable: true,
    });
    document.getElementById(s.target ?? "plain").dispatchEvent(event);
    prevented.push(event.defaultPrevented);
  }
  const sent = __shellCalls.filter((c) => JSON.stringify(c.args) !== "{}").map((c) => c.command);
  return { prevented, commands: __shellCalls.map((c) => c.command), withArguments: sent };
)js";

// Leaves out detail and x, so kDispatchSteps fills in 1 and 300: press("plain", 55) becomes a
// single primary press at (300, 55). The target says which element receives the event, while y is
// set apart from it and need not lie inside that element's box.
json press(std::string_view target, int y = 20, int button = 0) {
  return {{"type", "mousedown"}, {"target", target}, {"y", y}, {"button", button}};
}
// Sets each member, so none of the defaults in kDispatchSteps apply. The detail value is the click
// count that a browser would report: step("mouseup", 2, 301) is the release of a second click, one
// pixel to the right of the usual x of 300.
json step(std::string_view type, int detail, int x = 300, int y = 20, std::string_view target = "plain",
          int button = 0) {
  return {{"type", type}, {"detail", detail}, {"x", x}, {"y", y}, {"target", target}, {"button", button}};
}

class Titlebar : public ::testing::Test {
 protected:
  // Hands over the scripts before loading, because they have to run while the page loads. The
  // markup is the same each time; base is the address it is loaded under and so decides which site
  // the scripts see. ASSERT_TRUE needs a void function, and a failed load ends open itself, not
  // the test that called it.
  void open(const std::vector<UserScript>& scripts, std::string_view base = kPanelPage) {
    shared_page().set_user_scripts(scripts);
    Status loaded = shared_page().load_html(kStripPage, base);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  }

  // A script that fails is recorded as a test failure here, with its message. The string "no
  // result" then stands in, so that an empty result is not dereferenced.
  json run(std::string_view body) {
    Result<json> result = shared_page().run(body);
    EXPECT_TRUE(result.ok()) << result.error().message;
    return result.ok() ? *result : json("no result");
  }

  // The dumped JSON is also a JavaScript literal, so the steps become a constant ahead of the code
  // that reads them. A whole series runs within one script call, with no return to the test
  // between a press and its release.
  json dispatch(const json& steps) { return run("const steps = " + steps.dump() + ";\n" + std::string(kDispatchSteps)); }
};

// --- Single presses ----------------------------------------------------------

struct PressCase {
  const char* name;
  // One mouse event, in the form that kDispatchSteps reads.
  json step;
  bool drags;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name in a
// failure, instead of dumping the struct.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class Press : public Titlebar, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Press, DragsOnlyFromPlainStripSpace) {
  open(panel_window_scripts());
  const json result = dispatch(json::array({GetParam().step}));
  const bool drags = GetParam().drags;
  // A drag has to be exactly one command: a second one, or a toggle sent along with it, would make
  // the arrays differ.
  EXPECT_EQ(result["commands"], drags ? json::array({kDrag}) : json::array());
  EXPECT_EQ(result["prevented"], json::array({drags})) << "a drag cancels the press, anything else leaves it";
  // The script keeps only the commands whose arguments are not {}, so an empty array means that
  // whatever was sent carried none.
  EXPECT_EQ(result["withArguments"], json::array());
}

// The strip is 56 px high and its rows count from 0, so y = 55 is the last row that drags and y =
// 56 the first that does not. The click count must be 1: with 0, 2 or 3 a lone press sends
// nothing.
std::vector<PressCase> press_cases() {
  std::vector<PressCase> cases = {
      {"plain_y0", press("plain", 0), true},
      {"plain_y55", press("plain", 55), true},
      {"plain_y56", press("plain", 56), false},
      {"content_below_strip", press("content", 80), false},
      {"strip_itself", press("strip", 10), true},
      {"page_body", press("content", 10), true},  // clientY decides, not the element's box
      {"secondary_button", press("plain", 20, 2), false},
      {"middle_button", press("plain", 20, 1), false},
      {"second_press_alone", step("mousedown", 2), false},
      {"third_press", step("mousedown", 3), false},
      {"zero_click_count", step("mousedown", 0), false},
  };
  // Plain elements, and attribute values that the control selector leaves out.
  for (const char* id : {"editable-false", "in-editable-false", "tabindex-minus-1", "role-presentation",
                         "details-content"}) {
    // The element's id serves both as the target and as the name of the case, so a failure names
    // the element directly.
    cases.push_back({id, press(id), true});
  }
  // Controls of every kind, and elements inside them, keep their presses.
  for (const char* id : {"button", "in-button", "link", "in-link", "link-without-href", "input", "select",
                         "textarea", "label", "summary", "editable", "editable-true", "editable-plaintext",
                         "tabindex-0", "tabindex-minus-2", "role-button", "role-link", "role-menuitem", "role-tab",
                         "in-role-tab", "role-checkbox", "role-radio", "role-switch", "role-option", "role-dialog",
                         "in-dialog", "role-alertdialog", "role-menu", "in-menu", "role-listbox"}) {
    cases.push_back({id, press(id), false});
  }
  return cases;
}

// Parameter names may hold only letters, digits and underscores, and must be unique within the
// suite. Ids use hyphens, so "in-button" is registered as "in_button"; a new id must not collide
// with another after this change.
INSTANTIATE_TEST_SUITE_P(Table, Press, ::testing::ValuesIn(press_cases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});

// --- Click series ------------------------------------------------------------

struct SeriesCase {
  const char* name;
  json steps;
  // The commands expected from the entire series, in order.
  json commands;
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class ClickSeries : public Titlebar, public ::testing::WithParamInterface<SeriesCase> {};

// Compares only the commands; whether each event was cancelled is left to the single-press cases.
TEST_P(ClickSeries, TogglesOnTheSecondReleaseWithoutMoving) {
  open(panel_window_scripts());
  EXPECT_EQ(dispatch(GetParam().steps)["commands"], GetParam().commands);
}

// The braces make a JSON array, since the elements are objects and not pairs of a key and a value.
const json kDoubleClickStart = {step("mousedown", 1), step("mouseup", 1), step("mousedown", 2)};

// Appends to a copy, so the shared start keeps its three steps for the other cases. With
// step("mouseup", 2) the result is press 1, release 1, press 2, release 2.
json double_click_then(const json& release) {
  json steps = kDoubleClickStart;
  steps.push_back(release);
  return steps;
}

// In the cases built on double_click_then, the first press accounts for kDrag, so the last release
// decides only whether kToggle follows. It must match the second press: a press at (300, 20)
// released at (301, 20) or (300, 21) toggles nothing. In "other_release_in_between" a release
// counted 1 comes after the second press, and the later release counted 2 is then expected to do
// nothing. In "triple_click" the third press and release add no command.
INSTANTIATE_TEST_SUITE_P(
    Table, ClickSeries,
    ::testing::Values(
        SeriesCase{"double_click", double_click_then(step("mouseup", 2)), json::array({kDrag, kToggle})},
        SeriesCase{"moved_one_pixel_right", double_click_then(step("mouseup", 2, 301)), json::array({kDrag})},
        SeriesCase{"moved_one_pixel_down", double_click_then(step("mouseup", 2, 300, 21)), json::array({kDrag})},
        SeriesCase{"triple_click",
                   {step("mousedown", 1), step("mouseup", 1), step("mousedown", 2), step("mouseup", 2),
                    step("mousedown", 3), step("mouseup", 3)},
                   json::array({kDrag, kToggle})},
        SeriesCase{"release_on_a_control", double_click_then(step("mouseup", 2, 300, 20, "button")),
                   json::array({kDrag})},
        SeriesCase{"release_with_secondary_button", double_click_then(step("mouseup", 2, 300, 20, "plain", 2)),
                   json::array({kDrag})},
        SeriesCase{"release_counted_once", double_click_then(step("mouseup", 1)), json::array({kDrag})},
        SeriesCase{"other_release_in_between",
                   {step("mousedown", 1), step("mouseup", 1), step("mousedown", 2), step("mouseup", 1),
                    step("mouseup", 2)},
                   json::array({kDrag})},
        SeriesCase{"second_press_below_strip",
                   {step("mousedown", 1), step("mouseup", 1), step("mousedown", 2, 300, 56),
                    step("mouseup", 2, 300, 56)},
                   json::array({kDrag})},
        SeriesCase{"bottom_row_of_strip",
                   {step("mousedown", 1, 10, 55), step("mouseup", 1, 10, 55), step("mousedown", 2, 10, 55),
                    step("mouseup", 2, 10, 55)},
                   json::array({kDrag, kToggle})},
        SeriesCase{"double_click_on_a_control",
                   {step("mousedown", 1, 300, 20, "button"), step("mouseup", 1, 300, 20, "button"),
                    step("mousedown", 2, 300, 20, "button"), step("mouseup", 2, 300, 20, "button")},
                   json::array()},
        SeriesCase{"double_click_with_secondary_button",
                   {step("mousedown", 1, 300, 20, "plain", 2), step("mouseup", 1, 300, 20, "plain", 2),
                    step("mousedown", 2, 300, 20, "plain", 2), step("mouseup", 2, 300, 20, "plain", 2)},
                   json::array()},
        SeriesCase{"release_without_press", {step("mouseup", 2)}, json::array()}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Properties and guard ------------------------------------------------------

TEST_F(Titlebar, PropertiesAreSetBeforeTheBodyExists) {
  open(panel_window_scripts());
  // "early" was noted by the page's own head script, so matching values there mean that the
  // title-bar script had already run. The second pair reads the computed style; trim drops any
  // white space kept around a custom property's value.
  EXPECT_EQ(run(R"js(
    const style = getComputedStyle(document.documentElement);
    return { early, x: style.getPropertyValue("--titlebar-area-x").trim(),
             height: style.getPropertyValue("--titlebar-area-height").trim() };
  )js"),
            json::parse(R"({"early": {"x": "88px", "height": "56px", "bodyExists": false},
                          "x": "88px", "height": "56px"})"));
}

TEST_F(Titlebar, WaitsForARootElementThatIsNotThereYet) {
  open(panel_window_scripts());
  // Run the script again in a document that has lost its root: it must wait
  // for the next root element and set the properties on that one.
  const std::string script = fill_titlebar_script(origin_of(kPanelPage));
  // Dumping the script as JSON quotes it as a string literal, and the indirect eval runs it in the
  // global scope. The empty first value shows that a root merely created, not yet inserted, is
  // left alone. The waits let callbacks for the document change run before the styles are read.
  // The null at the end shows that only the first new root is styled: the one replacing it gets no
  // style attribute.
  EXPECT_EQ(run("const script = " + json(script).dump() + ";\n" + R"js(
    document.removeChild(document.documentElement);
    (0, eval)(script);
    const root = document.createElement("html");
    const beforeInsert = root.style.getPropertyValue("--titlebar-area-x");
    document.appendChild(root);
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const next = document.createElement("html");
    document.replaceChild(next, root);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return [beforeInsert, root.style.getPropertyValue("--titlebar-area-x"),
            root.style.getPropertyValue("--titlebar-area-height"), next.getAttribute("style")];
  )js"),
            json::array({"", "88px", "56px", nullptr}));
}

TEST_F(Titlebar, FilledScriptReadsNumbers) {
  open(panel_window_scripts());
  const std::string panel =
      fill_panel_bridge_script(origin_of(kPanelPage), origin_of(kBackofficePage), build_builtin_config()->version);
  const std::string titlebar = fill_titlebar_script(origin_of(kPanelPage));
  // new Function compiles a script without running it, so a value that breaks the syntax turns up
  // as an error text in place of true. The match cuts out the object literal after "titlebar = ",
  // and typeof then tells the number 88 from the string "88". The placeholder pattern has no g
  // flag, so test() carries no position over from one script to the next.
  EXPECT_EQ(run("const scripts = " + json::array({panel, titlebar}).dump() + ";\n" + R"js(
    const placeholder = /__(PANEL_ORIGIN|BACKOFFICE_ORIGIN|APP_VERSION|ORIGIN|TITLEBAR_AREA_X|TITLEBAR_AREA_HEIGHT)__/;
    const compiles = scripts.map((s) => { try { new Function(s); return true; } catch (e) { return String(e); } });
    const literal = (0, eval)("(" + scripts[1].match(/titlebar = (\{[^}]*\})/)[1] + ")");
    return { compiles, placeholders: scripts.map((s) => placeholder.test(s)), literal,
             types: [typeof literal.x, typeof literal.height] };
  )js"),
            json::parse(R"({"compiles": [true, true], "placeholders": [false, false],
                          "literal": {"x": 88, "height": 56}, "types": ["number", "number"]})"));
}

struct SiteCase {
  const char* name;
  bool backoffice_window;  // which window's scripts
  std::string_view page;
  // Whether the script is expected both to set the properties and to answer presses; the two go
  // together.
  bool acts;
};

void PrintTo(const SiteCase& c, std::ostream* os) { *os << c.name; }

class TitlebarSite : public Titlebar, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(TitlebarSite, ActsOnlyInItsWindowsOwnSite) {
  const SiteCase& c = GetParam();
  open(c.backoffice_window ? backoffice_window_scripts() : panel_window_scripts(), c.page);
  const json result = dispatch(double_click_then(step("mouseup", 2)));
  EXPECT_EQ(result["commands"], c.acts ? json::array({kDrag, kToggle}) : json::array());
  // getAttribute gives null only if the attribute was never written, so a script that set and then
  // cleared its properties would not pass as one that stayed out of the page.
  EXPECT_EQ(run("return document.documentElement.getAttribute('style');"),
            c.acts ? json("--titlebar-area-x: 88px; --titlebar-area-height: 56px;") : json(nullptr));
}

// Each window's scripts meet their own site, the other window's site and a foreign one. The port
// is part of an origin, so an address that differs from the site's only there would still count as
// another site.
INSTANTIATE_TEST_SUITE_P(
    Table, TitlebarSite,
    ::testing::Values(SiteCase{"panel_window_panel_page", false, kPanelPage, true},
                      SiteCase{"panel_window_backoffice_page", false, kBackofficePage, false},
                      SiteCase{"panel_window_other_site", false, kOtherSitePage, false},
                      SiteCase{"panel_window_other_port", false, "http://127.0.0.1:18432/", false},
                      SiteCase{"backoffice_window_backoffice_page", true, kBackofficePage, true},
                      SiteCase{"backoffice_window_panel_page", true, kPanelPage, false},
                      SiteCase{"backoffice_window_other_site", true, kOtherSitePage, false}),
    [](const auto& info) { return std::string(info.param.name); });

class TitlebarHeight : public Titlebar, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(TitlebarHeight, NoStripWithoutAPositiveHeight) {
  // The app always fills in 56; other heights come from the raw template.
  std::string script = replace_all(resources::titlebar_script, "__ORIGIN__", origin_of(kPanelPage).serialize());
  script = replace_all(script, "__TITLEBAR_AREA_X__", "88");
  script = replace_all(script, "__TITLEBAR_AREA_HEIGHT__", GetParam());
  // The ready-made script lists are bypassed here, so the fake shell has to be added by hand; it
  // is listed ahead of the title-bar script.
  open({{fake_shell_script(), Frames::All}, {script, Frames::TopOnly}});
  // With heights 1 and 10 the press at y = 0 falls inside the strip and the one at y = 20 below
  // it, so a single drag is expected from two presses. With 0 and -1 neither press drags.
  const json result = dispatch(json::array({press("plain", 0), press("plain", 20)}));
  // Compares text, which is enough for the four values listed below; another height that is not
  // positive would have to be added here.
  const bool positive = GetParam() != "0" && GetParam() != "-1";
  EXPECT_EQ(result["commands"], positive ? json::array({kDrag}) : json::array());
  EXPECT_EQ(run("return document.documentElement.getAttribute('style');"),
            positive ? json("--titlebar-area-x: 88px; --titlebar-area-height: " + std::string(GetParam()) + "px;")
                     : json(nullptr));
}

// Names use the index because "-1" holds a character that test names do not allow: height_1 is the
// case "-1", and height_3 is "10".
INSTANTIATE_TEST_SUITE_P(Heights, TitlebarHeight, ::testing::Values("0", "-1", "1", "10"),
                         [](const auto& info) { return "height_" + std::to_string(info.index); });

}  // namespace
}  // namespace zelvo::testing
