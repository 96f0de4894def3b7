// Printing as the engine prints, with the real engine: a document's
// window.print() opens the engine's print dialog for that very document (the
// top-level page or a frame of it) when the window's access policy lets the
// document's origin use the print command, with "beforeprint" before the
// engine draws it and "afterprint" after, and opens nothing otherwise: a
// frame of another origin, a window that may not print, a print that no
// document reported.

#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "local_http_server.h"
#include "shell/app.h"
#include "shell/gtk/gtk_shell.h"
#include "shell_harness.h"

namespace zelvo::testing {
namespace {

using namespace std::chrono_literals;

// A receipt that prepares itself for print, prints when its parent asks and
// tells its parent what it saw.
constexpr const char* kReceipt = R"html(<!doctype html><title>recibo</title>
<p id=text>na tela</p>
<script>
  const who = new URLSearchParams(location.search).get('who');
  const text = document.getElementById('text');
  text.textContent = 'RECIBO ' + who + ' NA TELA';
  const events = [];
  addEventListener('beforeprint', () => { events.push('beforeprint'); text.textContent = 'RECIBO ' + who + ' PREPARADO'; });
  addEventListener('afterprint', () => { events.push('afterprint'); text.textContent = 'RECIBO ' + who + ' NA TELA'; });
  addEventListener('message', (event) => {
    if (event.data !== 'print') return;
    events.length = 0;
    window.print();
    events.push('returned');
    parent.postMessage({ who, events: events.slice() }, '*');
  });
</script>)html";

// The top-level page embeds a receipt of its own origin and one of another
// site (localhost is not 127.0.0.1's site).
constexpr const char* kTop = R"html(<!doctype html><title>top</title><p>PAGINA DO PAINEL</p>
<script>
  window.reports = [];
  addEventListener('message', (event) => reports.push(event.data));
  for (const [id, host, who] of [['own', '127.0.0.1', 'proprio'], ['foreign', 'localhost', 'alheio']]) {
    const frame = document.createElement('iframe');
    frame.id = id;
    frame.src = 'http://' + host + ':' + location.port + '/receipt?who=' + who;
    document.body.append(frame);
  }
</script>)html";

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = LocalHttpServer::start({{"/top", kTop}, {"/receipt", kReceipt}});
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_ = std::move(server).value();
    pdf_ = std::filesystem::temp_directory_path() / ("zelvo-printing-" + std::to_string(::getpid()) + ".pdf");
    std::filesystem::remove(pdf_);
  }
  void TearDown() override { std::filesystem::remove(pdf_); }

  std::string address(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(server_->port()) + path;
  }
  std::string own_origin() const { return address("127.0.0.1", ""); }

  std::unique_ptr<LocalHttpServer> server_;
  std::filesystem::path pdf_;
};

// Lets print the pages of one origin in the window labelled "main".
shell::AccessPolicy print_policy(std::string origin) {
  return [origin](std::string_view command, std::string_view label, const url::URL& page) {
    return command == shell::kPrintCommand && label == "main" && page.origin().serialize() == origin;
  };
}

// Answers the engine's print dialogs on the main thread: prints to a PDF file
// when asked to, else cancels. Counts the dialogs.
struct PrintDialogs {
  std::atomic<int> opened{0};
  std::mutex mutex;
  std::string pdf_uri;  // empty: cancel

  void print_to(const std::filesystem::path& pdf) {
    std::lock_guard lock(mutex);
    pdf_uri = "file://" + pdf.string();
  }
  void cancel() {
    std::lock_guard lock(mutex);
    pdf_uri.clear();
  }

  static gboolean answer(gpointer data) {
    auto* self = static_cast<PrintDialogs*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      if (!GTK_IS_PRINT_UNIX_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
      auto* dialog = GTK_PRINT_UNIX_DIALOG(item->data);
      if (!g_object_get_data(G_OBJECT(dialog), "zelvo-seen")) {
        g_object_set_data(G_OBJECT(dialog), "zelvo-seen", dialog);
        ++self->opened;
      }
      std::string uri;
      {
        std::lock_guard lock(self->mutex);
        uri = self->pdf_uri;
      }
      if (uri.empty()) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        continue;
      }
      if (!g_object_get_data(G_OBJECT(dialog), "zelvo-set")) {
        g_object_set_data(G_OBJECT(dialog), "zelvo-set", dialog);
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
        gtk_print_unix_dialog_set_settings(dialog, settings);
        g_object_unref(settings);
      }
      // The printers are found in the background; print once the file is
      // the one chosen.
      GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
      if (printer && gtk_printer_is_virtual(printer)) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
  }
};

std::string pdf_text(const std::filesystem::path& pdf) {
  std::string command = "pdftotext '" + pdf.string() + "' - 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
    ::pclose(pipe);
  }
  return text;
}

// What the receipt `who` reported after its print, as JSON text.
std::string receipt_report(const shell::WindowHandle& window, const std::string& frame, const std::string& who) {
  auto sent = run_js(window, "reports.length = 0; document.getElementById('" + frame +
                                 "').contentWindow.postMessage('print', '*'); return true;");
  if (!sent.ok()) return "not sent: " + sent.error().message;
  if (!wait_for_js(window, "reports.some((r) => r.who === '" + who + "')", 30s)) return "no report";
  auto report = run_js(window, "return reports.find((r) => r.who === '" + who + "').events;");
  return report.ok() ? report.value().dump() : report.error().message;
}

TEST_F(Printing, AFrameOfThePagesOwnOriginPrintsItselfAndOneOfAnotherSiteNothing) {
  PrintDialogs dialogs;
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(print_policy(own_origin())),
          [&](shell::gtk::ShellApp& app) {
    guint timer = 0;
    on_main_thread(app, [&] { timer = g_timeout_add(100, &PrintDialogs::answer, &dialogs); });
    shell::WindowDescription description;
    description.label = "main";
    description.url = address("127.0.0.1", "/top");
    auto created = app.create_window(description);
    ASSERT_TRUE(created.ok()) << created.error().message;
    auto window = created.value();
    ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'top'"));
    // Wait for both receipts (the reports' answer comes at document start).
    ASSERT_TRUE(wait_for_js(window, "document.getElementById('own').contentDocument?.readyState === 'complete'"));
    // The receipts have heard whether they may print.
    std::this_thread::sleep_for(500ms);

    // The receipt of the page's own origin: the engine's dialog prints it,
    // as its beforeprint left it.
    dialogs.print_to(pdf_);
    EXPECT_EQ(receipt_report(window, "own", "proprio"), R"(["beforeprint","afterprint","returned"])");
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(pdf_) && std::filesystem::file_size(pdf_) > 0; }));
    const std::string printed = pdf_text(pdf_);
    EXPECT_NE(printed.find("RECIBO proprio PREPARADO"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("PAGINA DO PAINEL"), std::string::npos) << printed;

    // Cancelled: nothing was printed, nothing to get ready for.
    dialogs.cancel();
    EXPECT_EQ(receipt_report(window, "own", "proprio"), R"(["returned"])");
    EXPECT_EQ(dialogs.opened, 2);

    // The receipt of another site: no dialog, nothing around it.
    EXPECT_EQ(receipt_report(window, "foreign", "alheio"), R"(["returned"])");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(dialogs.opened, 2);

    on_main_thread(app, [&] { g_source_remove(timer); });
  }, 120s);
}

TEST_F(Printing, TheTopLevelPagePrintsWhereItsWindowMayAndNothingPrintsUnreported) {
  PrintDialogs dialogs;
  auto builder = shell::gtk::make_builder(0, nullptr);
  run_app(*builder, test_config(print_policy(own_origin())),
          [&](shell::gtk::ShellApp& app) {
    guint timer = 0;
    on_main_thread(app, [&] { timer = g_timeout_add(100, &PrintDialogs::answer, &dialogs); });
    struct Case {
      const char* label;
      int dialogs;
    };
    for (const Case& entry : {Case{"main", 1}, Case{"backoffice", 0}}) {
      SCOPED_TRACE(entry.label);
      dialogs.opened = 0;
      shell::WindowDescription description;
      description.label = entry.label;
      description.url = address("127.0.0.1", "/top");
      auto created = app.create_window(description);
      ASSERT_TRUE(created.ok()) << created.error().message;
      auto window = created.value();
      ASSERT_TRUE(wait_for_js(window, "document.readyState === 'complete' && document.title === 'top'"));
      std::this_thread::sleep_for(500ms);
      std::filesystem::remove(pdf_);
      dialogs.print_to(pdf_);
      auto printed = run_js(window,
                            "const seen = []; for (const type of ['beforeprint', 'afterprint'])"
                            " addEventListener(type, () => seen.push(type));"
                            "window.print(); seen.push('returned');"
                            "await new Promise((resolve) => setTimeout(resolve, 300)); return seen;", 30s);
      ASSERT_TRUE(printed.ok()) << printed.error().message;
      EXPECT_EQ(printed.value(), entry.dialogs ? nlohmann::json::parse(R"(["beforeprint","afterprint","returned"])")
                                               : nlohmann::json::parse(R"(["returned"])"));
      EXPECT_EQ(dialogs.opened, entry.dialogs);
      if (entry.dialogs) {
        EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(pdf_) && std::filesystem::file_size(pdf_) > 0; }));
        EXPECT_NE(pdf_text(pdf_).find("PAGINA DO PAINEL"), std::string::npos);
      }

      // The engine's own print, reached through a document that has not
      // reported itself yet (a frame's first, empty document), opens nothing.
      auto unreported = run_js(window,
                               "const frame = document.createElement('iframe');"
                               "frame.src = '" + address("127.0.0.1", "/receipt?who=vazio") + "';"
                               "document.body.append(frame); frame.contentWindow.print(); return 'returned';");
      ASSERT_TRUE(unreported.ok()) << unreported.error().message;
      EXPECT_EQ(unreported.value(), "returned");
      std::this_thread::sleep_for(1s);
      EXPECT_EQ(dialogs.opened, entry.dialogs);
      ASSERT_TRUE(window->navigate(*url::URL::parse("about:blank")).ok());
    }
    on_main_thread(app, [&] { g_source_remove(timer); });
  }, 120s);
}

}  // namespace
}  // namespace zelvo::testing
