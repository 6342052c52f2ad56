// housegen: writes the levels' scene data from the house descriptions in content/houses and the
// menu and HUD scenes from their sources in content/ui, or with --check reports every generated
// file that differs from what is committed.
//
//   housegen [--content DIR] [--check]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/housegen/house_builder.h"
#include "tools/housegen/ui_source.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line where two texts part, for a readable complaint.
int first_difference(const std::string& a, const std::string& b) {
  int line = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return line;
    if (a[i] == '\n') ++line;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content = CREAK_SOURCE_DIR "/content";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check") {
      check = true;
    } else if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else {
      std::cerr << "usage: housegen [--content DIR] [--check]\n";
      return 2;
    }
  }
  std::vector<housegen::SourceProblem> problems;
  auto files = housegen::generate(content, problems);
  files.merge(housegen::generate_ui(content, problems));
  for (const auto& p : problems) std::cerr << p.text() << "\n";
  if (!problems.empty()) return 1;

  int stale = 0;
  for (const auto& [rel, text] : files) {
    auto path = std::filesystem::path(content) / rel;
    std::string old = read_file(path);
    if (old == text) continue;
    if (check) {
      std::cerr << rel << ": differs from its source from line " << first_difference(old, text)
                << " on; run housegen to write it again\n";
      ++stale;
      continue;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    std::cout << "wrote " << rel << "\n";
  }
  if (check && stale) return 1;
  if (check) std::cout << "housegen: " << files.size() << " files match their sources\n";
  return 0;
}
