// The panel bridge script in a real web view: Badging, Notification, the
// version marker, push and link clicks, in pages of the panel origin and of
// other origins.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>
#include <string_view>

#include <nlohmann/json.hpp>

#include "scripted_page.h"

namespace zelvo::testing {
namespace {

using nlohmann::json;

// Carries no script of its own, so the call log starts empty and what a test finds in window comes
// from the engine, the installed scripts or the test's own code.
constexpr std::string_view kEmptyPage = "<!doctype html><html><head></head><body></body></html>";

// The web view outlives each test, so a test loads its page before it calls run(). A load gives a
// new window object and with it an empty __shellCalls, which lets the tests compare the whole log.
class PanelBridge : public ::testing::Test {
 protected:
  // Loads a page with the panel window's scripts and answers.
  void open(std::string_view base = kPanelPage, const json& answers = json::object(),
            std::string_view html = kEmptyPage) {
    // Must come before the load: user scripts apply from the next page load on, so the other order
    // would test the scripts of the test before.
    shared_page().set_user_scripts(panel_window_scripts(answers));
    Status loaded = shared_page().load_html(html, base);
    // ASSERT_TRUE returns from open() only, which is why open() is void; the calling test goes on
    // with the failure recorded.
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  }

  // Returns a value, so it cannot use ASSERT_TRUE. A script that fails is recorded with its
  // message, and the caller gets a JSON string that matches none of the expected values.
  json run(std::string_view body) {
    Result<json> result = shared_page().run(body);
    EXPECT_TRUE(result.ok()) << result.error().message;
    return result.ok() ? *result : json("no result");
  }
};

json call(std::string_view command, json args) { return json{{"command", command}, {"args", std::move(args)}}; }

// --- Badging -------------------------------------------------------------

struct BadgeCase {
  const char* name;
  const char* call;  // the page's call
  json count;        // what set_badge receives
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadgeCase; a failure then shows the case name instead of a dump of the struct's bytes.
void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }

class BadgeCount : public PanelBridge, public ::testing::WithParamInterface<BadgeCase> {};

// Pastes the case's call after an await and returns both the promise's value and the log, so one
// run checks what the page gets and what the shell gets.
TEST_P(BadgeCount, SendsTheCountAndFulfilsWithTheCommandResult) {
  open();
  const json result = run(std::string("const answer = await ") + GetParam().call +
                          "; return { answer, calls: __shellCalls };");
  EXPECT_EQ(result["answer"], nullptr);
  // The whole log is compared, so a second call for the same badge would fail the case as well.
  EXPECT_EQ(result["calls"], json::array({call("set_badge", {{"count", GetParam().count}})}));
}

INSTANTIATE_TEST_SUITE_P(Table, BadgeCount,
                         ::testing::Values(BadgeCase{"omitted", "navigator.setAppBadge()", nullptr},
                                           BadgeCase{"undefined", "navigator.setAppBadge(undefined)", nullptr},
                                           BadgeCase{"seven", "navigator.setAppBadge(7)", 7},
                                           BadgeCase{"fraction", "navigator.setAppBadge(2.9)", 2},
                                           BadgeCase{"negative_fraction", "navigator.setAppBadge(-2.9)", 0},
                                           BadgeCase{"small_negative", "navigator.setAppBadge(-0.5)", 0},
                                           BadgeCase{"negative_zero", "navigator.setAppBadge(-0)", 0},
                                           BadgeCase{"zero", "navigator.setAppBadge(0)", 0},
                                           BadgeCase{"digit_string", "navigator.setAppBadge('12')", 12},
                                           BadgeCase{"exponent_string", "navigator.setAppBadge('1e3')", 1000},
                                           BadgeCase{"null", "navigator.setAppBadge(null)", 0},
                                           BadgeCase{"text", "navigator.setAppBadge('doze')", 0},
                                           BadgeCase{"true", "navigator.setAppBadge(true)", 1},
                                           BadgeCase{"false", "navigator.setAppBadge(false)", 0},
                                           BadgeCase{"one_element_array", "navigator.setAppBadge([5])", 5},
                                           BadgeCase{"clear", "navigator.clearAppBadge()", 0},
                                           BadgeCase{"clear_ignores_argument", "navigator.clearAppBadge(9)", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// hasOwn does not look at the prototype, where an engine's own methods would sit, so true means
// the script put the functions on navigator itself. OtherOriginPage relies on the same check to
// see that a page was left alone. The lengths pin the declared parameters, one for setting and
// none for clearing.
TEST_F(PanelBridge, BadgeFunctionsAreOwnPropertiesOfNavigator) {
  open();
  EXPECT_EQ(run("return [Object.hasOwn(navigator, 'setAppBadge'), Object.hasOwn(navigator, 'clearAppBadge'),"
                " navigator.setAppBadge.length, navigator.clearAppBadge.length];"),
            json::array({true, true, 1, 0}));
}

// One table entry refuses both functions, because clearAppBadge also goes through set_badge, with
// a count of 0. The page must get the reason as the bare text: an Error object would turn into an
// empty object in the JSON result.
TEST_F(PanelBridge, BadgeRejectionReachesThePage) {
  open(kPanelPage, {{"set_badge", {{"reject", "sem permissão"}}}});
  EXPECT_EQ(run(R"js(
    const outcome = async (promise) => { try { return ["fulfilled", await promise]; } catch (e) { return ["rejected", e]; } };
    return [await outcome(navigator.setAppBadge(3)), await outcome(navigator.clearAppBadge())];
  )js"),
            json::parse(R"([["rejected", "sem permissão"], ["rejected", "sem permissão"]])"));
}

// --- Notification ----------------------------------------------------------

struct NotifyCase {
  const char* name;
  const char* construct;  // the page's constructor call
  // Compared as the complete argument object, so an option that slips through to the shell fails
  // the case.
  json sent;              // the notify arguments
};

void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class NotifyArguments : public PanelBridge, public ::testing::WithParamInterface<NotifyCase> {};

// Each case makes one notification on a fresh page and reads the log without waiting for the show
// or error event; those are covered further down.
TEST_P(NotifyArguments, SendsTitleAndBodyAsText) {
  open();
  EXPECT_EQ(run(std::string(GetParam().construct) + "; return __shellCalls;"),
            json::array({call("notify", GetParam().sent)}));
}

// Title and body do not treat missing values alike. The title is converted as String() would do
// it, so no argument gives "undefined" and null gives "null", while a missing or null body becomes
// the empty string. Other values turn into their text, as 42 into "42" and 7.5 into "7.5".
INSTANTIATE_TEST_SUITE_P(
    Table, NotifyArguments,
    ::testing::Values(
        NotifyCase{"title_only", "new Notification('Nova mensagem')", {{"title", "Nova mensagem"}, {"body", ""}}},
        NotifyCase{"title_and_body", "new Notification('Oi', { body: 'Corpo' })", {{"title", "Oi"}, {"body", "Corpo"}}},
        NotifyCase{"no_arguments", "new Notification()", {{"title", "undefined"}, {"body", ""}}},
        NotifyCase{"numbers", "new Notification(42, { body: 7.5 })", {{"title", "42"}, {"body", "7.5"}}},
        NotifyCase{"null_body", "new Notification('t', { body: null })", {{"title", "t"}, {"body", ""}}},
        NotifyCase{"null_title", "new Notification(null)", {{"title", "null"}, {"body", ""}}},
        NotifyCase{"other_options_not_sent",
                   "new Notification('t', { body: 'b', tag: 'x', data: { a: 1 }, icon: '/i.png', silent: true })",
                   {{"title", "t"}, {"body", "b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Object.keys gives the own enumerable fields in the order they were created. They are returned as
// pairs in an array because a JSON object would lose that order in the comparison. Body and tag
// come back as text (1 as "1", 2 as "2"), data keeps its structure, and the icon option leaves no
// field behind.
TEST_F(PanelBridge, NotificationFieldsInOrder) {
  open();
  EXPECT_EQ(run(R"js(
    const plain = new Notification("t");
    const full = new Notification("t", { body: 1, tag: 2, data: { a: [1] }, icon: "/i.png" });
    const fields = (n) => Object.keys(n).map((k) => [k, n[k]]);
    return [fields(plain), fields(full), Object.hasOwn(full, "icon")];
  )js"),
            json::parse(R"([
      [["title","t"],["body",""],["tag",""],["data",null],["onshow",null],["onerror",null],["onclick",null],["onclose",null]],
      [["title","t"],["body","1"],["tag","2"],["data",{"a":[1]}],["onshow",null],["onerror",null],["onclick",null],["onclose",null]],
      false])"));
}

// How a notification's events reach the page, for each answer of notify.
constexpr std::string_view kRecordEvents = R"js(
  const log = [];
  const unhandled = [];
  addEventListener("unhandledrejection", (e) => unhandled.push(String(e.reason)));
  let n;
  try {
    n = new Notification("Oi");
  } catch (e) {
    return { threw: String(e) };
  }
  let first = null;
  for (const type of ["show", "error", "close", "click"]) {
    n.addEventListener(type, (e) => { first = e; log.push(`listener1 ${e.type} bubbles=${e.bubbles} cancelable=${e.cancelable}`); });
    n.addEventListener(type, () => log.push(`listener2 ${type}`));
  }
  for (const type of ["show", "error", "close", "click"]) {
    n["on" + type] = function (e) { log.push(`on${type} this=${this === n} same=${e === first}`); };
  }
  n.close();
  await new Promise((resolve) => setTimeout(resolve, 50));
  return { log, unhandled };
)js";

// The recording script attaches its listeners after the constructor has returned, so an event
// fired during construction would be missed and leave the log empty. It also calls close(), and
// the expected log has no close entry: closing fires nothing. The text same=true means that onshow
// got the very event object the first listener saw.
TEST_F(PanelBridge, ShowFiresListenersFirstThenOnshow) {
  open();
  EXPECT_EQ(run(kRecordEvents), json::parse(R"({
    "log": ["listener1 show bubbles=false cancelable=false", "listener2 show", "onshow this=true same=true"],
    "unhandled": []})"));
}

// A rejected promise and an invoke that throws at once must look the same to the page. If the
// constructor let the exception out, the script would return a "threw" member instead of a log; if
// a rejection were left without a handler, its reason would appear in "unhandled".
TEST_F(PanelBridge, RefusedNotifyFiresErrorWithoutThrowing) {
  for (const json& answer : {json{{"reject", "not allowed"}}, json{{"throw", "bridge gone"}}}) {
    // Opening again for each answer installs the new table and drops the listeners and log of the
    // round before.
    open(kPanelPage, {{"notify", answer}});
    EXPECT_EQ(run(kRecordEvents), json::parse(R"({
      "log": ["listener1 error bubbles=false cancelable=false", "listener2 error", "onerror this=true same=true"],
      "unhandled": []})"))
        << answer;
  }
}

// The class name is what tells the two implementations apart: DesktopNotification here,
// Notification where the engine's own class is still in place. The assignment to permission may be
// ignored or may throw, so it sits in a try and only the value read afterwards counts.
// seenBeforeReturn shows that the callback runs before requestPermission returns, not when its
// promise settles.
TEST_F(PanelBridge, NotificationClassAndPermission) {
  open();
  EXPECT_EQ(run(R"js(
    const before = Notification.permission;
    try { Notification.permission = "denied"; } catch (e) {}
    let seen = "not called";
    const promise = Notification.requestPermission((value) => { seen = value; });
    const seenBeforeReturn = seen;
    const noCallback = await Notification.requestPermission();
    return {
      before, after: Notification.permission, seenBeforeReturn, answer: await promise, noCallback,
      name: Notification.name, same: window.Notification === Notification,
      eventTarget: new Notification("x") instanceof EventTarget,
    };
  )js"),
            json::parse(R"({"before": "granted", "after": "granted", "seenBeforeReturn": "granted",
      "answer": "granted", "noCallback": "granted", "name": "DesktopNotification", "same": true, "eventTarget": true})"));
}

// --- Version marker and push -----------------------------------------------

TEST_F(PanelBridge, VersionMarkerIsReadOnlyAndHidden) {
  open();
  // Outside strict mode, writes to a frozen object or a read-only property are dropped silently,
  // so the script carries on and reads the values back; the strict function shows the TypeError
  // that the same write gives there. The delete comes last and answers false because the property
  // is not configurable. The expected version is the one panel_window_scripts takes from the
  // built-in configuration, so the two have to change together.
  EXPECT_EQ(run(R"js(
    const d = Object.getOwnPropertyDescriptor(window, "zelvoDesktop");
    zelvoDesktop.version = "9.9.9";
    zelvoDesktop.extra = 1;
    window.zelvoDesktop = { version: "1.0.0" };
    let strictThrows = false;
    try { (function () { "use strict"; zelvoDesktop.version = "9"; })(); } catch (e) { strictThrows = e instanceof TypeError; }
    const listed = [];
    for (const key in window) if (key === "zelvoDesktop") listed.push("for-in");
    if (Object.keys(window).includes("zelvoDesktop")) listed.push("keys");
    return {
      writable: d.writable, enumerable: d.enumerable, configurable: d.configurable,
      frozen: Object.isFrozen(zelvoDesktop), keys: Object.keys(zelvoDesktop),
      version: zelvoDesktop.version, strictThrows, listed,
      deleted: delete window.zelvoDesktop,
    };
  )js"),
            json::parse(R"({"writable": false, "enumerable": false, "configurable": false, "frozen": true,
      "keys": ["version"], "version": "0.3.3", "strictThrows": true, "listed": [], "deleted": false})"));
}

TEST_F(PanelBridge, PushManagerIsGone) {
  // This engine build may ship without push; a stand-in defined ahead of the
  // bridge plays the engine's interface so that the removal shows.
  std::vector<UserScript> scripts = panel_window_scripts();
  scripts.insert(scripts.begin() + 1, {"window.PushManager = class PushManager {};", Frames::TopOnly});
  // Installs the list directly, because open() would replace it with the standard one.
  shared_page().set_user_scripts(scripts);
  ASSERT_TRUE(shared_page().load_html(kEmptyPage, kPanelPage).ok());
  // The "in" test is the stricter half: a property merely set to undefined would still be found,
  // so the name has to be deleted from window.
  EXPECT_EQ(run("return ['PushManager' in window, typeof PushManager];"), json::array({false, "undefined"}));

  // The same stand-in stays in a page of another site.
  ASSERT_TRUE(shared_page().load_html(kEmptyPage, kOtherSitePage).ok());
  // The installed scripts stay in force across loads, so this page ran the same list as the one
  // before, and only its origin accounts for the different answer.
  EXPECT_EQ(run("return ['PushManager' in window, typeof PushManager];"), json::array({true, "function"}));
}

// --- Link clicks -----------------------------------------------------------

struct ClickCase {
  const char* name;
  const char* markup;     // the page body; the clicked node is #t
  // Merged over bubbles and cancelable with Object.assign, so a case could override those two as
  // well.
  const char* event;      // MouseEvent init members besides bubbles/cancelable
  bool prevented;         // default prevented before the page's bubbling listener
  // The complete log in order; kNone where the click is left to the engine.
  json calls;             // what the shell received
  // A JavaScript expression, evaluated once the markup and setup are in place. A case replaces it
  // when the event must start at a node that has no id, such as the text inside the link.
  const char* target = "document.getElementById('t')";
  // Statements that run after the markup is inserted and before the event is created. When empty,
  // the semicolon that follows is just an empty statement.
  const char* setup = "";
};

// The log of a click that was routed: exactly one call, with the address in the form the script
// sends it.
json outside(std::string_view url) { return json::array({call("open_outside", {{"url", url}})}); }
// An empty array and not a default json, which would be null and never equal the page's empty log.
const json kNone = json::array();

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class LinkClick : public PanelBridge, public ::testing::WithParamInterface<ClickCase> {};

// The page script is put together from the case's pieces: markup, setup, target, event, and then a
// common tail. The listener at the tail is added to document after the user scripts have run, and
// it cancels the click itself, since a link that was followed would replace the page before the
// result could be read.
TEST_P(LinkClick, RoutesOnlyLinksThatLeaveThePanel) {
  const ClickCase& c = GetParam();
  open();
  // Dumping the markup as JSON turns it into a quoted JavaScript string with its inner quotes
  // escaped.
  const json result = run(std::string("document.body.innerHTML = ") + json(c.markup).dump() + ";\n" + c.setup +
                          ";\nconst target = " + c.target + ";\nconst event = " +
                          "new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true }, " + c.event +
                          "));\n" + R"js(
    let linkListenerRan = false;
    document.querySelector("a").addEventListener("click", () => { linkListenerRan = true; });
    let prevented = null;
    // Last in line: note what the scripts decided, then keep the page here.
    document.addEventListener("click", (e) => { prevented = e.defaultPrevented; e.preventDefault(); }, { once: true });
    target.dispatchEvent(event);
    return { prevented, linkListenerRan, calls: __shellCalls };
  )js");
  EXPECT_EQ(result["prevented"], c.prevented);
  // The listener sits on the first link in the page, which also covers the cases where the clicked
  // node is a span or an image inside the link. It must run whether or not the click is routed, so
  // that the page's own handlers keep working.
  EXPECT_EQ(result["linkListenerRan"], true) << "the click's propagation was stopped";
  EXPECT_EQ(result["calls"], c.calls);
}

// A plain primary click on an http or https link goes outside unless it leads to the panel's or
// the back-office's origin. Scheme, host and port all count: localhost:18432 stays,
// localhost:18433 leaves, and https on the panel's own port leaves. Addresses arrive resolved, so
// //example.org/p gains the page's http scheme and an international host its ASCII form. The
// target is matched by exact case: "_blank" is left alone, "_BLANK" is routed. A click the page
// has already cancelled is still sent outside. A click whose target is a text node is not routed.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkClick,
    ::testing::Values(
        ClickCase{"foreign", R"(<a id="t" href="https://example.com/caminho?q=1#parte">x</a>)", "{}", true,
                  outside("https://example.com/caminho?q=1#parte")},
        ClickCase{"control_key", R"(<a id="t" href="https://example.com/">x</a>)", "{ ctrlKey: true }", false, kNone},
        ClickCase{"meta_key", R"(<a id="t" href="https://example.com/">x</a>)", "{ metaKey: true }", false, kNone},
        ClickCase{"shift_key", R"(<a id="t" href="https://example.com/">x</a>)", "{ shiftKey: true }", false, kNone},
        ClickCase{"alt_key", R"(<a id="t" href="https://example.com/">x</a>)", "{ altKey: true }", false, kNone},
        ClickCase{"middle_button", R"(<a id="t" href="https://example.com/">x</a>)", "{ button: 1 }", false, kNone},
        ClickCase{"secondary_button", R"(<a id="t" href="https://example.com/">x</a>)", "{ button: 2 }", false, kNone},
        ClickCase{"target_blank", R"(<a id="t" target="_blank" href="https://example.com/">x</a>)", "{}", false, kNone},
        ClickCase{"target_blank_in_capitals", R"(<a id="t" target="_BLANK" href="https://example.com/">x</a>)", "{}",
                  true, outside("https://example.com/")},
        ClickCase{"target_self", R"(<a id="t" target="_self" href="https://example.com/">x</a>)", "{}", true,
                  outside("https://example.com/")},
        ClickCase{"download_empty", R"(<a id="t" download href="https://example.com/a.pdf">x</a>)", "{}", false, kNone},
        ClickCase{"download_named", R"(<a id="t" download="a.pdf" href="https://example.com/a">x</a>)", "{}", false,
                  kNone},
        ClickCase{"same_origin_relative", R"(<a id="t" href="/panel/outra">x</a>)", "{}", false, kNone},
        ClickCase{"same_origin_absolute", R"(<a id="t" href="http://127.0.0.1:18431/x">x</a>)", "{}", false, kNone},
        ClickCase{"backoffice", R"(<a id="t" href="http://localhost:18432/admin/">x</a>)", "{}", false, kNone},
        ClickCase{"backoffice_host_other_port", R"(<a id="t" href="http://localhost:18433/">x</a>)", "{}", true,
                  outside("http://localhost:18433/")},
        ClickCase{"same_host_other_port", R"(<a id="t" href="http://127.0.0.1:9999/p">x</a>)", "{}", true,
                  outside("http://127.0.0.1:9999/p")},
        ClickCase{"same_host_https", R"(<a id="t" href="https://127.0.0.1:18431/panel/">x</a>)", "{}", true,
                  outside("https://127.0.0.1:18431/panel/")},
        ClickCase{"protocol_relative", R"(<a id="t" href="//example.org/p">x</a>)", "{}", true,
                  outside("http://example.org/p")},
        ClickCase{"international_host", R"(<a id="t" href="https://exämple.com/á">x</a>)", "{}", true,
                  outside("https://xn--exmple-cua.com/%C3%A1")},
        ClickCase{"mailto", R"(<a id="t" href="mailto:contato@example.com">x</a>)", "{}", false, kNone},
        ClickCase{"tel", R"(<a id="t" href="tel:+5511999999999">x</a>)", "{}", false, kNone},
        ClickCase{"data", R"(<a id="t" href="data:text/plain,oi">x</a>)", "{}", false, kNone},
        ClickCase{"span_inside_link", R"(<a href="https://example.com/s"><b><span id="t">x</span></b></a>)", "{}",
                  true, outside("https://example.com/s")},
        ClickCase{"image_inside_link", R"(<a href="https://example.com/i"><img id="t" alt=""></a>)", "{}", true,
                  outside("https://example.com/i")},
        ClickCase{"text_node_target", R"(<a id="t" href="https://example.com/">texto</a>)", "{}", false, kNone,
                  "document.getElementById('t').firstChild"},
        ClickCase{"anchor_without_href", R"(<a id="t" name="ancora">x</a>)", "{}", false, kNone},
        ClickCase{"unparseable_address", R"(<a id="t" href="http://[nao-e-host">x</a>)", "{}", false, kNone},
        ClickCase{"already_cancelled_by_page", R"(<a id="t" href="https://example.com/">x</a>)", "{}", true,
                  outside("https://example.com/"), "document.getElementById('t')",
                  "window.addEventListener('click', (e) => e.preventDefault(), { capture: true, once: true })"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Pages of other origins ------------------------------------------------

class OtherOriginPage : public PanelBridge, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(OtherOriginPage, KeepsTheBrowserInterfaces) {
  open(GetParam());
  EXPECT_EQ(run(R"js(
    document.body.innerHTML = '<a id="t" href="https://example.com/">x</a>';
    let prevented = null;
    document.addEventListener("click", (e) => { prevented = e.defaultPrevented; e.preventDefault(); });
    document.getElementById("t").dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    const press = new MouseEvent("mousedown", { button: 0, detail: 1, clientX: 200, clientY: 10, bubbles: true, cancelable: true });
    document.body.dispatchEvent(press);
    return {
      zelvoDesktop: "zelvoDesktop" in window,
      notification: Notification.name,
      ownBadge: Object.hasOwn(navigator, "setAppBadge") || Object.hasOwn(navigator, "clearAppBadge"),
      titlebarX: document.documentElement.style.getPropertyValue("--titlebar-area-x"),
      clickPrevented: prevented,
      pressPrevented: press.defaultPrevented,
      calls: __shellCalls,
    };
  )js"),
            json::parse(R"({"zelvoDesktop": false, "notification": "Notification", "ownBadge": false,
      "titlebarX": "", "clickPrevented": false, "pressPrevented": false, "calls": []})"));
}

// The last two addresses are near misses. One differs from the panel's origin only in its scheme;
// the other joins the panel's host with the back-office's port and so matches neither origin.
// Addresses are not valid in test names, so the cases are named by index, site_0 to site_3.
INSTANTIATE_TEST_SUITE_P(Sites, OtherOriginPage,
                         ::testing::Values(kBackofficePage, kOtherSitePage, "https://127.0.0.1:18431/panel/",
                                           "http://127.0.0.1:18432/panel/"),
                         [](const auto& info) { return "site_" + std::to_string(info.index); });

TEST_F(PanelBridge, WithoutTheShellBridgeNothingChanges) {
  // Only the app's scripts, no bridge object: the page stays a plain page.
  std::vector<UserScript> scripts = panel_window_scripts();
  scripts.erase(scripts.begin());
  shared_page().set_user_scripts(scripts);
  ASSERT_TRUE(shared_page().load_html(kEmptyPage, kPanelPage).ok());
  EXPECT_EQ(run("return ['zelvoDesktop' in window, Notification.name, "
                "document.documentElement.style.getPropertyValue('--titlebar-area-height')];"),
            json::array({false, "Notification", ""}));
}

}  // namespace
}  // namespace zelvo::testing
