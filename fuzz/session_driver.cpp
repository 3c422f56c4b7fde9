/*
 * Plays fuzz input through the plug-in's entry points inside a simulated host and reports broken
 * rules through the caller's hooks. One driver decodes the bytes step by step into a project,
 * stored settings, queued answers and panel events; the other reads them as the text of a session.
 * The decoding helpers draw from one shared FuzzBytes reader, so the order and number of reads
 * decide what a saved input means: moving, adding or dropping one changes the session an existing
 * corpus file plays.
 */
#include "fuzz/session_driver.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "fuzz/fuzz_bytes.h"
#include "host/instance_record.h"
#include "project/frame_range.h"

namespace {

const char* const kSettingKeys[] = {"path", "name", "start",  "window",         "end",
                                    "xpos", "ypos", "invert", "selectionstart", "selectionend"};
const char* const kLanguageKeys[] = {"prefered", "language0", "language1", "language2", "language3"};
// The byte-driven driver queues answers for these commands alone.
const char* const kAnsweredCommands[] = {"tv_layergetid", "tv_layergetpos", "tv_layercurrentid", "tv_layergetimage",
                                         "tv_layerinfo"};
// Near misses of special words, numbers just past or far past 32 bits, and layer descriptions with
// a number missing or a space inside a word: texts that random bytes would rarely form.
const char* const kLookAlikes[] = {"NONE",
                                   "none",
                                   "NONE ",
                                   " NONE",
                                   "NONEX",
                                   "",
                                   "Cancel",
                                   "CANCEL",
                                   "cAnCeL",
                                   "Cancel ",
                                   "12abc",
                                   "-2147483649",
                                   "99999999999",
                                   "L 0 1 Color Normal 0 3",
                                   "L 0 1 Color Normal 5",
                                   "L 0 1 Co lor Normal 0 3"};
// Picked by index, so inserting or reordering entries changes which event a saved input sends.
const uint32_t kEvents[] = {100, 101, 102, 103, 104, 201, 212, 0, 300};
// The six arrangements of red, green and blue over bytes 0 to 2; alpha stays at byte 3.
const hostsim::ChannelOrder kOrders[6] = {{{0, 1, 2, 3}}, {{2, 1, 0, 3}}, {{1, 0, 2, 3}},
                                          {{1, 2, 0, 3}}, {{0, 2, 1, 3}}, {{2, 0, 1, 3}}};

std::string some_text(FuzzBytes& in, size_t longest) {
  const uint8_t pick = in.byte();
  // A quarter of the byte's values take a ready-made text, four for each of the 16 entries: 17
  // gives index 1, "none".
  if (pick < 64) return kLookAlikes[pick % std::size(kLookAlikes)];
  return in.text(longest);
}

// The clips must differ: 254 and 255 are in order, 255 and 255 are not.
bool in_order(const InstanceRecord& r) { return r.start >= 0 && r.start < r.end && r.end <= 255; }

}  // namespace

namespace {

// The project the bytes describe: up to four layers of up to five images,
// each a few pixels, their alpha made from their place.
hostsim::Project fuzzed_project(FuzzBytes& in) {
  const size_t layers = 1 + in.byte() % 4;
  std::vector<int32_t> counts;
  for (size_t i = 0; i < layers; ++i) counts.push_back(1 + in.byte() % 5);
  // Width runs from 0 to 5 and height from 0 to 4, so images without pixels occur too.
  const int32_t width = in.byte() % 6, height = in.byte() % 5;
  const int32_t first = static_cast<int32_t>(in.byte() % 8) - 3;
  hostsim::Project project =
      hostsim::generated_project(counts, width, height, [&](size_t l, int32_t n, int32_t x, int32_t y) {
        // Alpha goes in the top byte over a fixed colour. Layer 1, n 2, x 1, y 1 gives 77 + 62 + 8
        // = 147.
        return static_cast<uint32_t>((l * 77 + static_cast<size_t>(n) * 31 + static_cast<size_t>(x * 5 + y * 3)) % 256)
                   << 24 |
               0x00ABCDEFu;
      });
  for (hostsim::Layer& l : project.layers) l.first_image = first;
  project.current_layer = in.byte() % layers;
  // Stays within the chosen layer: with first at -3 and five images, the result runs from -3 to 1.
  project.current_image = first + in.byte() % counts[project.current_layer];
  return project;
}

// The stored settings and the user's answers the bytes give, queued before the plug-in runs.
void fuzzed_store_and_answers(FuzzBytes& in, hostsim::SimHost& host) {
  // A key whose flag is off is left unset, so the plug-in also meets missing settings.
  for (const char* key : kSettingKeys)
    if (in.flag()) host.settings()["mattelens"][key] = some_text(in, 8191);
  for (const char* key : kLanguageKeys)
    if (in.flag()) host.settings()["multilanguage"][key] = some_text(in, 300);
  // Includes 2, which is neither of the two button results, 1 and 0.
  for (int i = in.byte() % 6; i > 0; --i) host.answers().choices.push_back(in.byte() % 3);
  for (int i = in.byte() % 6; i > 0; --i) {
    if (in.flag()) host.answers().numbers.push_back(std::nullopt);
    else host.answers().numbers.push_back(in.number());
  }
  for (int i = in.byte() % 5; i > 0; --i) host.answers().files.push_back(some_text(in, 7999));
  for (const char* command : kAnsweredCommands)
    for (int i = in.byte() % 3; i > 0; --i) {
      // With its NUL, the longest text fills the 8000 bytes an answer may take.
      std::string answer = some_text(in, 7999);
      // A host describes the layers it has: a description of billions of
      // images would only make the range long, not wrong.
      int32_t from = 0, to = 0;
      // Widened before subtracting because the ends can lie further apart than 32 bits hold. A
      // range from 0 to 64 is kept; 0 to 65 is replaced.
      if (std::strcmp(command, "tv_layerinfo") == 0 && scan_layer_description(answer.c_str(), from, to) &&
          std::abs(static_cast<int64_t>(to) - from) > 64)
        answer = "L 0 1 Color Normal 0 3";
      host.answers().commands[command].push_back(answer);
    }
}

// Up to 24 panel events the bytes give, each checked after it: the clips
// keep their order, the midpoint follows them, the plug-in breaks nothing.
void fuzzed_events(FuzzBytes& in, hostsim::SimHost& host, const hostsim::PluginEntryPoints& plugin,
                   const DriveHooks& hooks, const std::function<void(const std::string&)>& broken) {
  // Needs an existing record; drive_session checks for one before calling.
  InstanceRecord& record = *instance_of(host.record());
  // Counts the violations already looked at, so none is reported twice. It starts at 0, so those
  // noted while opening are picked up after the first event.
  size_t checked = 0;
  for (int step = 0; step < 24 && !in.empty(); ++step) {
    const uint32_t event = kEvents[in.byte() % std::size(kEvents)];
    const int32_t id = in.byte() % 12;
    const int32_t amount = in.number();
    // Stored settings may load clips that are already out of order, so an event is blamed only
    // when they were in order before it.
    const bool was_in_order = in_order(record);
    const bool with_data = in.byte() != 0;
    // Calls the entry point directly to pass a null data pointer.
    if (!with_data) {
      plugin.msg(&host.record(), event, host.panel().handle, nullptr);
    } else {
      host.msg(event, {id, amount});
    }
    if (was_in_order && !in_order(record)) broken("the clips left their order");
    // The sum is taken in 64 bits so that large clips cannot overflow; 10 and 21 give 15. Other
    // events are exempt, since the stored midpoint can be any value.
    if (record.window != static_cast<int32_t>((static_cast<int64_t>(record.start) + record.end) / 2) && event == 212 &&
        with_data && (id == 1 || id == 2) && was_in_order)
      broken("the midpoint is not the clips' midpoint");
    for (; checked < host.violations().size(); ++checked)
      if (hostsim::plugin_at_fault(host.violations()[checked].kind)) broken(host.violations()[checked].what);
    // Keeps the call record from growing without bound. The hook sees it before it is emptied, so
    // its final call gets only what came afterwards.
    if (host.call_count() > 20000) {
      if (hooks.calls) hooks.calls(host);
      host.clear_calls();
    }
  }
}

}  // namespace

// Settings and answers are queued before the plug-in opens, because PI_Parameters may already read
// them. The release hook comes last, since it may free the record that the earlier steps use.
void drive_session(const uint8_t* data, size_t size, const hostsim::PluginEntryPoints& plugin,
                   const DriveHooks& hooks) {
  FuzzBytes in{data, size};
  auto broken = [&](const std::string& what) {
    if (hooks.broken) hooks.broken(what);
  };
  hostsim::Project project = fuzzed_project(in);
  hostsim::HostOptions options;
  options.channel_position = kOrders[in.byte() % 6];
  options.strict = false;
  // What only a transcript would read is kept only for a driver that reads it.
  options.record_calls = options.record_pictures = static_cast<bool>(hooks.calls);
  hostsim::SimHost host(std::move(project), options);
  host.attach(plugin);
  fuzzed_store_and_answers(in, host);

  // Events before the record exists do nothing.
  if (in.flag()) {
    // Braces fix the order of the two reads, left to right.
    int32_t early[2] = {in.number(), in.number()};
    plugin.msg(&host.record(), kEvents[in.byte() % std::size(kEvents)], 0, early);
    if (host.call_count() != 0) broken("an event before PI_Open called the host");
  }
  host.open();
  // A value of 0 loads the settings and opens the panel; 1 only chooses the language, so the
  // events then meet a record without loaded settings.
  host.parameters(in.flag() ? 1 : 0);
  if (in.flag()) host.about();
  if (instance_of(host.record()) == nullptr) return broken("PI_Open made no record");
  fuzzed_events(in, host, plugin, hooks, broken);
  if (hooks.calls) hooks.calls(host);
  if (hooks.release) hooks.release(host.record());
}

// Parses first and plays only an accepted session, checking on the way that parsing and quoting
// agree.
void drive_session_file(const uint8_t* data, size_t size, const hostsim::PluginEntryPoints& plugin,
                        const DriveHooks& hooks) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const hostsim::ParsedSession session = hostsim::parse_session(text, "fuzz.session");
  if (session.error && !session.steps.empty() && hooks.broken) hooks.broken("a bad session kept its steps");
  // Bounds the time one input can take: 64 steps are still played, 65 are not.
  if (session.error || session.steps.size() > 64) return;
  // Whatever text a step took, quoted it comes back byte for byte.
  for (const hostsim::Step& step : session.steps) {
    // Wraps the quoted text in a one-line session, which must parse to exactly one step holding
    // the same text.
    const auto again = hostsim::parse_session("answer file " + hostsim::session_quoted(step.text) + "\n", "q");
    if ((again.steps.size() != 1 || again.steps[0].text != step.text) && hooks.broken)
      hooks.broken("a quoted text did not come back as it was");
  }
  hostsim::HostOptions options;
  options.strict = false;
  options.record_calls = options.record_pictures = static_cast<bool>(hooks.calls);
  hostsim::SimHost host(hostsim::generated_project({2, 3}, 3, 2,
                                                   [](size_t l, int32_t n, int32_t x, int32_t y) {
                                                     // Each unit of the sum adds 4 to the alpha in the
                                                     // top byte: a sum of 3 gives alpha 12.
                                                     return static_cast<uint32_t>(l + static_cast<size_t>(n + x + y))
                                                            << 26;
                                                   }),
                        options);
  host.attach(plugin);
  hostsim::run_session(host, session.steps, {}, "fuzz.session");
  if (hooks.calls) hooks.calls(host);
  if (hooks.release) hooks.release(host.record());
}
