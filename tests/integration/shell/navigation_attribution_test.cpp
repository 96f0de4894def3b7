// Who the window's hooks are told started each navigation, in the real
// engine: the page's own navigations (by script, without a Referer, after the
// user's gesture has run out) are the page's; a frame's own navigations, and
// a frame that sends the whole window elsewhere, are another document's. A
// scripted outside-app address is the page's only in a page without foreign
// frames. The error page names the window's site, never re-sends a form, and
// never stands in for a load the window did not take as its own.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "local_http_server.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/window/web_window.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;

// A server on 127.0.0.1 that reads each request's first line and drops the
// connection without answering, as a failing server does.
class DroppingServer {
 public:
  DroppingServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~DroppingServer() {
    stopping_ = true;
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return port_; }
  std::vector<std::string> request_lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int connection = ::accept(socket_, nullptr, nullptr);
      if (connection < 0) return;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n") == std::string::npos && head.size() < 8192) {
        const ssize_t read = ::recv(connection, buffer, sizeof buffer, 0);
        if (read <= 0) break;
        head.append(buffer, static_cast<size_t>(read));
      }
      if (auto end = head.find("\r\n"); end != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(head.substr(0, end));
      }
      ::shutdown(connection, SHUT_RDWR);
      ::close(connection);
    }
  }

  int socket_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

struct Asked {
  std::string url;
  shell::NavigationStage stage;
  shell::Initiator initiator;
};

class NavigationAttribution : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pages of the test's own site send no Referer: the window must not need
    // one. Frames come from http://localhost:<port>, another site.
    const std::string no_referrer = "<!doctype html><meta name=referrer content=no-referrer>";
    auto server = LocalHttpServer::start({
        {"/plain", no_referrer + "<title>plain</title><p>plain</p>"},
        {"/framed", no_referrer + "<title>framed</title><script>"
                                  "const f = document.createElement('iframe');"
                                  "f.src = 'http://localhost:' + location.port + '/frame';"
                                  "document.documentElement.append(f);</script>"},
        {"/frame", no_referrer + "<title>frame</title><script>"
                                 "window.addEventListener('load', () => setTimeout(() => {"
                                 " location.href = '/frame-next'; }, 1200));</script>"},
        {"/frame-next", no_referrer + "<title>frame-next</title>"},
        {"/away", no_referrer + "<title>away</title>"},
    });
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
  }
  std::string page(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(server_->port()) + path;
  }

  // A window on `url` whose navigation hook records each question and
  // allows every navigation of the web; an outside-app address is the
  // desktop's, as in the application, and the view never loads it.
  shell::WindowHandle open(shell::gtk::ShellApp& app, const std::string& url,
                           std::optional<shell::WindowSite> site = std::nullopt) {
    shell::WindowDescription description;
    description.label = "main";
    description.url = url;
    description.site = std::move(site);
    description.on_navigation = [this](const shell::NavigationRequest& request) {
      std::lock_guard lock(mutex_);
      asked_.push_back({request.target.href(), request.stage, request.initiator});
      return request.target.scheme() == "http" || request.target.scheme() == "https";
    };
    auto window = app.create_window(description);
    EXPECT_TRUE(window.ok());
    return window.ok() ? window.value() : nullptr;
  }
  std::vector<Asked> asked_about(const std::string& url) {
    std::lock_guard lock(mutex_);
    std::vector<Asked> found;
    for (const auto& a : asked_)
      if (a.url == url) found.push_back(a);
    return found;
  }
  // Whether the hook was asked about `url` at `stage`, judged as `initiator`.
  bool was_asked(const std::string& url, shell::NavigationStage stage, shell::Initiator initiator) {
    for (const auto& a : asked_about(url))
      if (a.stage == stage && a.initiator == initiator) return true;
    return false;
  }

  std::unique_ptr<LocalHttpServer> server_;
  std::mutex mutex_;
  std::vector<Asked> asked_;
};

using shell::Initiator;
using shell::NavigationStage;

// Navigates the page by script once the gesture of the test's own call has
// run out (the engine carries a gesture into timers of up to a second).
std::string later(const std::string& target) {
  return "setTimeout(() => { location.href = '" + target + "'; }, 1200); return true;";
}

TEST_F(NavigationAttribution, ThePagesNavigationsAreItsOwnAndAFramesAreNot) {
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto window = open(app, page("/framed"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_until([&] { return !asked_about(page("/frame-next", "localhost")).empty(); }, 15s));
    // The engine's Navigation API, on for the shell's reports, is not the
    // page's to see.
    EXPECT_EQ(run_js(window, "return typeof navigation + ' ' + typeof NavigateEvent;").value_or(nlohmann::json()),
              "undefined undefined");

    ASSERT_TRUE(run_js(window, later(page("/away", "localhost"))).ok());
    ASSERT_TRUE(wait_for_js(window, "document.title === 'away'"));

    EXPECT_TRUE(was_asked(page("/framed"), NavigationStage::Request, Initiator::Page));
    EXPECT_TRUE(was_asked(page("/framed"), NavigationStage::PageResponse, Initiator::Page));
    // A frame's first load and its own navigation: another document's, and
    // never the window's page.
    for (const auto& frame : {page("/frame", "localhost"), page("/frame-next", "localhost")}) {
      const auto asked = asked_about(frame);
      ASSERT_EQ(asked.size(), 1u) << frame;
      EXPECT_EQ(asked[0].stage, NavigationStage::Request) << frame;
      EXPECT_EQ(asked[0].initiator, Initiator::OtherDocument) << frame;
    }
    // The page's own scripted navigation to another site, with no Referer.
    EXPECT_TRUE(was_asked(page("/away", "localhost"), NavigationStage::Request, Initiator::Page));
    EXPECT_TRUE(was_asked(page("/away", "localhost"), NavigationStage::PageResponse, Initiator::Page));
  });
}

TEST_F(NavigationAttribution, AScriptedMailtoIsThePagesOnlyWithoutForeignFrames) {
  constexpr const char* kMailto = "mailto:suporte@exemplo.com.br";
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto window = open(app, page("/plain"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'plain'"));
    ASSERT_TRUE(run_js(window, later(kMailto)).ok());
    ASSERT_TRUE(wait_until([&] { return !asked_about(kMailto).empty(); }, 10s));
    EXPECT_EQ(asked_about(kMailto)[0].initiator, Initiator::Page);
    // The page stays where it was: the view loads no mailto: address.
    EXPECT_EQ(run_js(window, "return document.title;").value_or(nlohmann::json()), "plain");

    {
      std::lock_guard lock(mutex_);
      asked_.clear();
    }
    ASSERT_TRUE(run_js(window, "location.href = '/framed'; return true;").ok());
    ASSERT_TRUE(wait_until([&] { return !asked_about(page("/frame-next", "localhost")).empty(); }, 15s));
    ASSERT_TRUE(run_js(window, later(kMailto)).ok());
    ASSERT_TRUE(wait_until([&] { return !asked_about(kMailto).empty(); }, 10s));
    EXPECT_EQ(asked_about(kMailto)[0].initiator, Initiator::OtherDocument);
  });
}

TEST_F(NavigationAttribution, AFramesLoadOfTheWholeWindowThatFailsGetsNothing) {
  DroppingServer dropping;
  ASSERT_NE(dropping.port(), 0);
  const std::string target = "http://127.0.0.1:" + std::to_string(dropping.port()) + "/parecido";
  // A frame of the same site (another port), which the engine lets navigate
  // the whole window without a click, but which the page never reports.
  auto other = LocalHttpServer::start(
      {{"/sender", "<!doctype html><title>sender</title><script>window.addEventListener('load', () =>"
                   " setTimeout(() => { top.location.href = '" + target + "'; }, 300));</script>"}});
  ASSERT_TRUE(other.ok());
  const std::string sender = "http://127.0.0.1:" + std::to_string(other.value()->port()) + "/sender";
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto window = open(app, page("/plain"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'plain'"));
    ASSERT_TRUE(run_js(window, "const f = document.createElement('iframe'); f.src = '" + sender +
                                   "'; document.body.append(f); return true;")
                    .ok());
    ASSERT_TRUE(wait_until([&] { return !dropping.request_lines().empty(); }, 15s));
    std::this_thread::sleep_for(5s);
    // No error page at that address, no retry: the page stays.
    EXPECT_EQ(dropping.request_lines().size(), 1u);
    EXPECT_EQ(run_js(window, "return document.title + ' ' + location.href;").value_or(nlohmann::json()),
              "plain " + page("/plain"));
    EXPECT_TRUE(was_asked(target, NavigationStage::Request, Initiator::OtherDocument));

    // The page's own load of the same address gets the error page, and
    // tries again by itself.
    ASSERT_TRUE(run_js(window, later(target)).ok());
    EXPECT_TRUE(wait_for_js(window, "document.getElementById('tentar-novamente') !== null"));
    EXPECT_TRUE(wait_until([&] { return dropping.request_lines().size() >= 3; }, 15s))
        << dropping.request_lines().size();
  });
}

TEST_F(NavigationAttribution, TheErrorPageNamesTheWindowsSiteAndLeadsAFormBack) {
  DroppingServer dropping;
  ASSERT_NE(dropping.port(), 0);
  const uint16_t closed = closed_port();
  const std::string own = "http://127.0.0.1:" + std::to_string(closed);
  const shell::WindowSite site{url::URL::parse(own)->origin(), "painel da Zelvo"};
  auto heading = [](const shell::WindowHandle& window, const std::string& text) {
    return wait_for_js(window, "document.querySelector('h1') !== null && "
                               "document.querySelector('h1').textContent === '" + text + "'");
  };
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(nullptr), [&](shell::gtk::ShellApp& app) {
    auto window = open(app, page("/plain"), site);
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'plain'"));
    // Back from the error page (a page of the window's history) to try the
    // next address from the page.
    auto back = [&] {
      ASSERT_TRUE(run_js(window, "history.back(); return true;").ok());
      ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'plain'"));
    };

    // The window's own site, unreachable.
    ASSERT_TRUE(run_js(window, later(own + "/panel")).ok());
    EXPECT_TRUE(heading(window, "Não foi possível conectar ao painel da Zelvo."));
    EXPECT_EQ(run_js(window, "const b = document.getElementById('tentar-novamente');"
                             " return b.textContent + ' ' + b.dataset.acao;")
                  .value_or(nlohmann::json()),
              "Tentar novamente retry");
    back();

    // Another site, unreachable, in the same window: named by its host.
    ASSERT_TRUE(run_js(window, later("http://localhost:" + std::to_string(closed) + "/entrar")).ok());
    EXPECT_TRUE(heading(window, "Não foi possível conectar ao site localhost."));
    back();

    // A form posted to a server that drops it: sent once, and the page
    // leads back to the form instead of trying again.
    const std::string action = "http://127.0.0.1:" + std::to_string(dropping.port()) + "/pedido";
    ASSERT_TRUE(run_js(window, "setTimeout(() => { const f = document.createElement('form'); f.method = 'post';"
                               " f.action = '" + action + "'; document.body.append(f); f.submit(); }, 1200);"
                               " return true;")
                    .ok());
    EXPECT_TRUE(heading(window, "O formulário não chegou ao site 127.0.0.1."));
    EXPECT_EQ(run_js(window, "const b = document.getElementById('tentar-novamente');"
                             " return b.textContent + ' ' + b.dataset.acao;")
                  .value_or(nlohmann::json()),
              "Voltar ao formulário back");
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(dropping.request_lines(), std::vector<std::string>{"POST /pedido HTTP/1.1"});
    // Its button goes back to the page of the form, sending nothing.
    ASSERT_TRUE(run_js(window, "document.getElementById('tentar-novamente').click(); return true;").ok());
    EXPECT_TRUE(wait_for_js(window, "document.title === 'plain'"));
    EXPECT_EQ(dropping.request_lines().size(), 1u);
  });
}

}  // namespace
}  // namespace zelvo::testing
