// What GIO adds to the runnable-file rule, on real files: types that only
// the desktop's type database knows to be scripts or programs, the
// executable bit, and the texts and documents that GIO would call
// executable but that open in a viewer.

#include "shell/gtk/downloads/runnable_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace zelvo::testing {
namespace {

using shell::RunnableKind;

struct Case {
  std::string name;
  std::string content;
  bool executable_bit;
  std::optional<RunnableKind> expected;
};

TEST(RunnableDownload, GioKnowsScriptsThatNoExtensionListNames) {
  ScratchFolder folder;
  const std::vector<Case> cases = {
      // Scripts by their type in GIO's database alone.
      {"modulo.pm", "package Modulo;\n1;\n", false, RunnableKind::Script},
      {"filtro.awk", "BEGIN { print }\n", false, RunnableKind::Script},
      {"rotina.mjs", "console.log(1)\n", false, RunnableKind::Script},
      // Any file with an execute permission.
      {"ferramenta", "dados\n", true, RunnableKind::Program},
      // Texts and documents, which GIO counts as possibly executable.
      {"notas.txt", "texto\n", false, std::nullopt},
      {"notas.md", "# Notas\n", false, std::nullopt},
      {"dados.csv", "a,b\n1,2\n", false, std::nullopt},
      {"pagina.html", "<!doctype html><p>oi</p>\n", false, std::nullopt},
      {"imagem.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", false, std::nullopt},
      {"relatorio.pdf", "%PDF-1.7\n", false, std::nullopt},
      {"arquivo.zip", std::string("PK\x03\x04", 4), false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto path = folder / c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    std::filesystem::permissions(path,
                                 c.executable_bit ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read |
                                                                                          std::filesystem::perms::owner_write);
    EXPECT_EQ(shell::gtk::runnable_download(path), c.expected) << c.name;
  }
}

TEST(RunnableDownload, AFileThatCannotBeReadIsJudgedByItsName) {
  ScratchFolder folder;
  EXPECT_EQ(shell::gtk::runnable_download(folder / "sumiu.sh"), RunnableKind::Script);
  EXPECT_EQ(shell::gtk::runnable_download(folder / "sumiu.pdf"), std::nullopt);
}

}  // namespace
}  // namespace zelvo::testing
