// Plays a fuzz corpus through a built plug-in library, every input in one
// process (under wine, its start is paid once), each with a fresh host and
// record, and writes one transcript a input: its calls, its violations and
// the rules it broke. Prints "start I NAME" and "done I NAME" as it goes, so
// that a caller can tell which input a crash or a hang was in and go on
// after it with --from.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/session_driver.h"
#include "hostsim/engine/plugin_loader.h"
#include "hostsim/engine/transcript.h"
#include "hostsim/files/file_io.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App app{"Plays a fuzz corpus through a plug-in library, one transcript a input"};
  std::string plugin_path, kind = "session", corpus, out;
  size_t from = 0;
  app.add_option("--plugin", plugin_path, "The plug-in library")->required();
  app.add_option("--kind", kind, "Which fuzzer's inputs")->check(CLI::IsMember({"session", "session_file"}));
  app.add_option("--corpus", corpus, "The folder of inputs")->required();
  app.add_option("--out", out, "Where the transcripts go")->required();
  app.add_option("--from", from, "The index of the first input to play");
  CLI11_PARSE(app, argc, argv);

  hostsim::LoadedPlugin plugin = hostsim::load_plugin(plugin_path);
  if (plugin.error) {
    std::fprintf(stderr, "corpus player: %s\n", plugin.error.text().c_str());
    return 2;
  }
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file()) inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  fs::create_directories(out);
  for (size_t i = from; i < inputs.size(); ++i) {
    const std::string name = inputs[i].filename().string();
    std::printf("start %zu %s\n", i, name.c_str());
    std::fflush(stdout);
    std::ifstream in(inputs[i], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lines;
    size_t index = 0;
    DriveHooks hooks;
    hooks.broken = [&](const std::string& what) {
      lines += R"({"record":"broken","text":)" + hostsim::Record(what).dump() + "}\n";
    };
    hooks.calls = [&](const hostsim::SimHost& host) {
      for (const hostsim::Call& c : host.calls()) lines += hostsim::call_record(c, index++, 0).dump() + "\n";
    };
    if (kind == "session") {
      drive_session(bytes.data(), bytes.size(), plugin.entry, hooks);
    } else {
      drive_session_file(bytes.data(), bytes.size(), plugin.entry, hooks);
    }
    if (const hostsim::Problem e =
            hostsim::write_file_atomically((fs::path(out) / (name + ".jsonl")).string(), lines)) {
      std::fprintf(stderr, "corpus player: %s\n", e.text().c_str());
      return 5;
    }
    std::printf("done %zu %s\n", i, name.c_str());
    std::fflush(stdout);
  }
  std::printf("%zu inputs played\n", inputs.size() - std::min(from, inputs.size()));
  hostsim::unload_plugin(plugin);
  return 0;
}
