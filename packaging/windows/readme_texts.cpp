// lumora-readme-texts TEMPLATE OUTPUT: writes TEMPLATE with @LUMORA_HELP@,
// @LUMORA_SCR_HELP@ and @LUMORA_RENDER_HELP@ replaced by the usage texts the Windows
// programs print with --help (each line indented by two spaces), into OUTPUT.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/app_options.h"
#include "saver/scr_command.h"
#include "tools/render_options.h"

namespace {

std::string Indented(const std::string& text) {
  std::istringstream lines(text);
  std::string indented, line;
  while (std::getline(lines, line)) indented += line.empty() ? "\n" : "  " + line + "\n";
  return indented;
}

// Replaces the one `marker` of `text` (its line whole) by `replacement`; false without one.
bool Fill(std::string& text, const std::string& marker, const std::string& replacement) {
  const std::size_t at = text.find(marker + "\n");
  if (at == std::string::npos || text.find(marker, at + marker.size()) != std::string::npos) return false;
  text.replace(at, marker.size() + 1, replacement);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lumora-readme-texts TEMPLATE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::fprintf(stderr, "lumora-readme-texts: cannot read %s\n", argv[1]);
    return 1;
  }
  const bool filled = Fill(text, "@LUMORA_HELP@", Indented(AppUsage(UsageSystem::Windows))) &&
                      Fill(text, "@LUMORA_SCR_HELP@", Indented(ScrUsage())) &&
                      Fill(text, "@LUMORA_RENDER_HELP@", Indented(RenderUsage()));
  if (!filled) {
    std::fprintf(stderr, "lumora-readme-texts: %s lacks a marker line, or holds one twice\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "lumora-readme-texts: cannot write %s\n", argv[2]);
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
