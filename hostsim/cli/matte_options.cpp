/*
 * Declares the options of a matte run and works out which of them each chunk of a Slurm job
 * repeats. Parsing fills the caller's request through references to it, and a final callback then
 * stores the list chunk_options makes from the parsed subcommand. The table kNotForChunks names
 * what is kept back, so a new option reaches the chunks unless it is added there. The subcommand
 * and the request must both outlive the parse.
 */
#include "hostsim/cli/matte_options.h"

#include <algorithm>

#include "hostsim/cli/program_files.h"
#include "hostsim/cli/run_options.h"

namespace hostsim {

namespace {

void add_chunk_options(CLI::App& matte, MatteRequest& r) {
  matte.add_option("--chunk", r.chunk,
                   "Split the range into chunks of this many frames, for a cluster: with --emit, or --chunk-index");
  matte.add_option("--chunk-index", r.chunk_index,
                   "Run chunk K (from 0) of --frames: its views into OUT, its report shard into "
                   "OUT/chunks/FIRST-LAST, for hostsim report merge");
  matte
      .add_option_function<std::vector<std::string>>(
          "--emit",
          [&r](const std::vector<std::string>& what) {
            // expected(2) below makes sure both values are there. The error thrown is one of
            // CLI11's parse errors, so a wrong engine ends the program as a usage error does.
            if (what[0] != "slurm") throw CLI::ValidationError("--emit", "the engine must be slurm, not " + what[0]);
            r.emit_dir = what[1];
          },
          "slurm DIR: write into DIR the Slurm job that runs every chunk, then merges their reports, instead of "
          "running")
      ->expected(2)
      ->type_name("slurm DIR");
  // Filled in when the options are declared, not when they are parsed; it is empty if the system
  // does not tell the program's path.
  r.program = program_path();
}

// The options a chunk of a Slurm job does not get as they were given, and why.
const OptionNotForChunks kNotForChunks[] = {
    {"--help", "a chunk runs"},
    {"FRAMES_OR_PROJECT", "the chunk names the input by its absolute path"},
    {"--plugin", "the chunk names the plug-in by its absolute path, found or given"},
    {"--out", "the chunk names the output folder by its absolute path"},
    {"--frames", "the chunk gets the whole range, as numbers, beside its size"},
    {"--chunk", "the chunk gets the size beside the range"},
    {"--chunk-index", "each task of the job adds its own"},
    {"--emit", "a chunk runs, it writes no job"},
    {"--fail-on", "the merge gates the whole range, the chunk does not"},
    {"--report", "a chunk always writes its report shard"},
    {"--numbering", "a chunk numbers by frame, the only numbering chunks allow"},
    {"--transcript", "one file every chunk would write at once"},
    {"--jobs", "a chunk runs on the cores its own allocation gives it; --jobs sets what each task asks for"},
};

// The name a command line gives an option: its long name, or a positional's.
std::string option_name(const CLI::Option& option) {
  // The result must be spelled as in kNotForChunks, since the two are compared as text. CLI11
  // keeps long names without their dashes, hence the prefix, while a positional's name stays bare.
  return option.get_lnames().empty() ? option.get_name() : "--" + option.get_lnames().front();
}

}  // namespace

// The table is static, so the span stays valid for the life of the program.
std::span<const OptionNotForChunks> options_not_for_chunks() { return kNotForChunks; }

std::vector<std::string> chunk_options(const CLI::App& matte) {
  std::vector<std::string> out;
  // Options come out in the order they were declared, not the order typed: --alpha-channel mask
  // --invert --jobs 4 gives --invert, --alpha-channel, mask, with --jobs held back by the table.
  for (const CLI::Option* option : matte.get_options()) {
    const std::string name = option_name(*option);
    const bool kept_back = std::any_of(std::begin(kNotForChunks), std::end(kNotForChunks),
                                       [&name](const OptionNotForChunks& o) { return name == o.name; });
    // An option that was not given is left out, so the chunk falls back on its own default for it.
    if (kept_back || option->count() == 0) continue;
    out.push_back(name);
    // A flag takes no value, and writing its stored result after it would make the chunk read that
    // as a separate argument.
    if (option->get_expected_max() == 0) continue;  // a flag
    for (const std::string& value : option->results()) out.push_back(value);
  }
  return out;
}

CLI::Option* add_matte_options(CLI::App& matte, MatteRequest& r) {
  matte.add_option("FRAMES_OR_PROJECT", r.input, "A folder of numbered frames, or a project (its top layer is used)")
      ->required();
  // A callback instead of a plain binding, because the request must also record that a range was
  // given. Only one value is taken, so a positional that follows is not drawn into --frames.
  matte
      .add_option_function<std::string>(
          "--frames",
          [&r](const std::string& value) {
            r.frames = value;
            r.frames_given = true;
          },
          "The frames to save, e.g. 1001-1010; all of them when not given. Only these frames need be there")
      ->allow_extra_args(false);
  matte.add_option("--low", r.low, "The low clip: alpha below it shows black")->capture_default_str();
  matte.add_option("--high", r.high, "The high clip: alpha above it shows white")->capture_default_str();
  matte.add_flag("--invert", r.invert, "Save the inverted view: the clips apply to the inverted alpha");
  matte.add_flag("--opaque", r.opaque,
                 "Take frames without an alpha channel as opaque (an all-white matte) instead of refusing them");
  add_report_options(matte, r.run);
  // The callback runs only when the option is given, and default_str merely fills in the help;
  // without the option, absolute keeps the value the request came with.
  matte
      .add_option_function<std::string>(
          "--numbering", [&r](const std::string& value) { r.absolute = value == "absolute"; },
          "absolute: files numbered by frame; relative: from 0")
      ->check(CLI::IsMember({"absolute", "relative"}))
      ->default_str("absolute");
  add_chunk_options(matte, r);
  // Here the plug-in may be left out and the output folder must be given, the reverse of a session
  // run.
  CLI::Option* image_mode = add_shared_options(matte, r.run, {false, true, "Where the files go"});
  // The list has to wait for the end of the parse, because until then each option's count is 0 and
  // the list would be empty.
  matte.final_callback([&matte, &r] { r.chunk_options = chunk_options(matte); });
  matte.footer(
      "Drives the plug-in through its panel as a user would: the minisliders to the clips, invert, save and its\n"
      "questions. Each file written is printed on standard output; the session played is left in "
      "OUT/matte.session. The files are named after the frames, numbered as the host numbers saved files: at least\n"
      "five digits, plate.01001.png for frame 1001 of plate.1001.exr, whatever the frames' own padding.\n\n"
      "In chunks (docs/cluster.md): --chunk 30 --emit slurm DIR writes a Slurm array job whose task K runs\n"
      "--chunk 30 --chunk-index K, saving chunk K's views into OUT and its report shard into\n"
      "OUT/chunks/FIRST-LAST, and a merge after them: hostsim report merge OUT/chunks --out OUT.\n\n" +
      std::string(kImageReadingHelp) + "\n\n" +
      exit_status_help({kExitSuccess, kExitUsage, kExitViolation, kExitWrite, kExitFlagged, kExitBusy, kExitStopped}));
  return image_mode;
}

}  // namespace hostsim
