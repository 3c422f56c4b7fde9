// The substitute host itself: what it answers and what it calls a violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_ops.h"
#include "hostsim/sim/sim_host.h"

namespace {

using hostsim::SimHost;

SimHost small_host() { return SimHost(hostsim::single_image_project(hostsim::make_image(4, 3, 0xFF000000u))); }

// A project of one layer, "a", of that many images with no content yet.
hostsim::Project one_layer_project(size_t images) {
  hostsim::Project project;
  hostsim::Layer layer;
  layer.id = 1;
  layer.name = "a";
  layer.images.resize(images);
  project.layers.push_back(layer);
  return project;
}

TEST(SimHost, ReadSettingGivesDefaultThenStoredValueCutToMaxLength) {
  SimHost host = small_host();
  char buffer[8] = {};
  host_read_setting(host.record(), "mattelens", "name", buffer, "image.any", 7);
  EXPECT_STREQ(buffer, "image.a");
  host_write_setting(host.record(), "mattelens", "name", "frame");
  host_read_setting(host.record(), "mattelens", "name", buffer, "image.any", 7);
  EXPECT_STREQ(buffer, "frame");
  // A stored value longer than the limit is cut to it, and so is what the call record keeps.
  host_write_setting(host.record(), "mattelens", "name", "sequence.tga");
  std::memset(buffer, 'x', sizeof buffer);
  host_read_setting(host.record(), "mattelens", "name", buffer, "image.any", 7);
  EXPECT_STREQ(buffer, "sequenc");
  EXPECT_EQ(host.calls().back().answer, "sequenc");
  EXPECT_TRUE(host.violations().empty());
}

TEST(SimHost, CommandWithNullAnswerWritesNothing) {
  SimHost host = small_host();
  host_command(host.record(), "TV_UPDATEUNDO", nullptr);
  char answer[8000];
  std::strcpy(answer, "untouched");
  host_command(host.record(), "tv_updateundo", answer);
  EXPECT_STREQ(answer, "");
  EXPECT_TRUE(host.violations().empty());
  ASSERT_EQ(host.calls().size(), 2u);
  EXPECT_EQ(host.calls()[0].texts[0], "TV_UPDATEUNDO");
}

TEST(SimHost, RecordsViolations) {
  struct Case {
    const char* name;
    void (*act)(HostRecord&);
    const char* violation_starts;
  };
  const Case cases[] = {
      {"unknown opcode",
       [](HostRecord& h) {
         HostWord b[1] = {0};
         host_call(h, 999, b);
       },
       "unknown opcode"},
      {"unknown sub-operation",
       [](HostRecord& h) {
         HostWord b[2] = {77, 0};
         host_call(h, 230, b);
       },
       "unknown panel sub-operation"},
      {"unknown command",
       [](HostRecord& h) {
         char a[8000];
         host_command(h, "TV_Explode", a);
       },
       "unknown command"},
      {"two-line command", [](HostRecord& h) { host_command(h, "tv_layerimage 1\ntv_layerimage 2", nullptr); },
       "command of more than one line"},
      {"put outside",
       [](HostRecord& h) {
         uint32_t p = 0;
         host_put_block(h, &p, 4, 0, 1, 1, 0, 0);
       },
       "host_put_block outside"},
      {"panel op without a panel", [](HostRecord& h) { req_print(h, 5, 0, 0, "x", 1, 0, 0); },
       "panel operation with a requester handle"},
  };
  for (const Case& c : cases) {
    SimHost host = small_host();
    c.act(host.record());
    ASSERT_FALSE(host.violations().empty()) << c.name;
    EXPECT_EQ(host.violations()[0].what.rfind(c.violation_starts, 0), 0u)
        << c.name << ": " << host.violations()[0].what;
  }
}

TEST(SimHost, PutBlockRunsAreSummarised) {
  SimHost host = small_host();
  const uint32_t grey = 0x80808080u;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) host_put_block(host.record(), &grey, x, y, 1, 1, 0, 0);
  host_update_rect(host.record(), 0, 0, 3, 2);
  host_put_block(host.record(), &grey, 2, 2, 1, 1, 0, 0);
  ASSERT_EQ(host.calls().size(), 3u);
  EXPECT_EQ(host.calls()[0].run.count, 12u);
  EXPECT_TRUE(host.calls()[0].run.row_order);
  EXPECT_FALSE(host.calls()[2].run.row_order);
  for (uint32_t p : host.destination().pixels) EXPECT_EQ(p, grey);
  EXPECT_EQ(host.source().pixels[0], 0xFF000000u);
}

// The preview's per-pixel path takes a short way while blocks follow their
// row; every sequence must leave the summary and the pixels the plain rules
// give, and blocks off the image must never be stored.
TEST(SimHost, PutBlockRunsFollowTheirRowsAndStayInTheImage) {
  struct Block {
    int32_t x, y, w, h;
  };
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    uint64_t count;
    int32_t min_x, min_y, max_x, max_y;
    bool row_order, unit_blocks;
    size_t violations;
    size_t pixels_put;
  };
  const Case cases[] = {
      {"rows in order",
       {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}},
       6,
       0,
       0,
       3,
       1,
       true,
       true,
       0,
       6},
      {"a pixel skipped", {{0, 0, 1, 1}, {1, 0, 1, 1}, {3, 0, 1, 1}, {0, 1, 1, 1}}, 4, 0, 0, 3, 1, false, true, 0, 4},
      {"a wider block in the row",
       {{0, 2, 1, 1}, {1, 2, 2, 1}, {2, 2, 1, 1}, {3, 2, 1, 1}},
       4,
       0,
       2,
       3,
       2,
       false,
       false,
       0,
       4},
      {"off the image, one after the other",
       {{-2, 7, 1, 1}, {-1, 7, 1, 1}, {0, 7, 1, 1}, {1, 7, 1, 1}},
       4,
       -2,
       7,
       1,
       7,
       false,
       true,
       4,
       0},
      {"past the row's end",
       {{2, 1, 1, 1}, {3, 1, 1, 1}, {4, 1, 1, 1}, {5, 1, 1, 1}},
       4,
       2,
       1,
       5,
       1,
       false,
       true,
       2,
       2},
      {"no rows just below the image", {{0, 3, 1, 0}, {1, 3, 1, 1}}, 2, 0, 3, 1, 3, false, false, 1, 0},
  };
  const uint32_t grey = 0x80808080u;
  const uint32_t greys[4] = {grey, grey, grey, grey};
  for (const Case& c : cases) {
    SimHost host = small_host();
    for (const Block& b : c.blocks) host_put_block(host.record(), greys, b.x, b.y, b.w, b.h, 0, 0);
    ASSERT_EQ(host.calls().size(), 1u) << c.name;
    const hostsim::PutBlockRun& run = host.calls()[0].run;
    EXPECT_EQ(run.count, c.count) << c.name;
    EXPECT_EQ((std::vector<int32_t>{run.min_x, run.min_y, run.max_x, run.max_y}),
              (std::vector<int32_t>{c.min_x, c.min_y, c.max_x, c.max_y}))
        << c.name;
    EXPECT_EQ(run.row_order, c.row_order) << c.name;
    EXPECT_EQ(run.unit_blocks, c.unit_blocks) << c.name;
    EXPECT_EQ(host.violations().size(), c.violations) << c.name;
    size_t put = 0;
    for (uint32_t p : host.destination().pixels) put += p == grey;
    EXPECT_EQ(put, c.pixels_put) << c.name;
  }
}

// A run stays one run across entry points when no other call comes between,
// and goes on where it stopped.
TEST(SimHost, PutBlockRunGoesOnAcrossEntryPoints) {
  static int32_t next_x = 0;
  hostsim::PluginEntryPoints plugin;
  plugin.work = [](HostRecord* h) -> int32_t {
    static const uint32_t grey = 0x80808080u;
    for (int i = 0; i < 2; ++i, ++next_x) host_put_block(*h, &grey, next_x % 4, next_x / 4, 1, 1, 0, 0);
    return 1;
  };
  next_x = 0;
  SimHost host = small_host();
  host.attach(plugin);
  for (int i = 0; i < 6; ++i) host.work();
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].run.count, 12u);
  EXPECT_TRUE(host.calls()[0].run.row_order);
  EXPECT_EQ(host.calls()[0].run.max_x, 3);
  for (uint32_t p : host.destination().pixels) EXPECT_EQ(p, 0x80808080u);
}

// A viewer is told of each announcement (host_update_rect) before it is
// recorded, and told to settle before the host's next call, never when the
// plug-in returns: what was announced is what the destination holds until
// then. Every call is counted but those the put-block short path takes.
TEST(SimHost, AnAnnouncementIsSettledBeforeTheHostsNextCall) {
  hostsim::PluginEntryPoints plugin;
  plugin.work = [](HostRecord* h) -> int32_t {
    static const uint32_t grey = 0x80808080u;
    for (int32_t i = 0; i < 12; ++i) host_put_block(*h, &grey, i % 4, i / 4, 1, 1, 0, 0);
    return host_update_rect(*h, 0, 0, 3, 2);
  };
  plugin.finish = [](HostRecord* h) {
    static const uint32_t black = 0xFF000000u;
    host_update_rect(*h, 0, 0, 3, 2);
    host_put_block(*h, &black, 0, 0, 1, 1, 0, 0);
  };
  SimHost host = small_host();
  host.attach(plugin);
  std::vector<std::string> told;
  host.set_announcements(
      {[&] { told.push_back("made after " + std::to_string(host.call_count())); }, [&] { told.push_back("settle"); }});
  host.work();
  EXPECT_EQ(told, (std::vector<std::string>{"made after 1"}));
  EXPECT_EQ(host.host_calls(), 4u) << "the run's first block, the first block of each next row, the announcement";
  host.finish();
  EXPECT_EQ(told, (std::vector<std::string>{"made after 1", "settle", "made after 2", "settle"}));
  EXPECT_EQ(host.host_calls(), 6u);
}

// Between entry points the host may give the record another destination
// (an undo here, back to a smaller image): a block the old row would have
// taken is then outside the image, and the host must say so, not store it.
TEST(SimHost, PutBlockRunFindsItsRowAgainAfterTheDestinationChanged) {
  hostsim::Project project = one_layer_project(2);
  project.layers[0].images[0].content = hostsim::make_image(4, 3, 0xFF000000u);
  project.layers[0].images[1].content = hostsim::make_image(2, 2, 0xFF000000u);
  project.current_image = 1;
  static int entry = 0;
  hostsim::PluginEntryPoints plugin;
  plugin.work = [](HostRecord* h) -> int32_t {
    static const uint32_t grey = 0x80808080u;
    if (entry++ == 0) {
      host_command(*h, "TV_UPDATEUNDO", nullptr);
      host_command(*h, "tv_layerimage 0", nullptr);
      host_put_block(*h, &grey, 0, 2, 1, 1, 0, 0);
      host_put_block(*h, &grey, 1, 2, 1, 1, 0, 0);
    } else {
      host_put_block(*h, &grey, 2, 2, 1, 1, 0, 0);
    }
    return 1;
  };
  entry = 0;
  SimHost host(std::move(project));
  host.attach(plugin);
  host.work();
  ASSERT_TRUE(host.violations().empty());
  ASSERT_TRUE(host.undo());
  ASSERT_EQ(host.destination().width, 2);
  host.work();
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_EQ(host.violations()[0].what.rfind("host_put_block outside", 0), 0u) << host.violations()[0].what;
  for (uint32_t p : host.destination().pixels) EXPECT_EQ(p, 0xFF000000u);
}

}  // namespace

// An undo changes something only when an image was committed with new
// content since the undo point: the live host says "nothing to undo" else.
// An image the host leaves unchanged goes back to the loader that gave it,
// as it was given; one the plug-in changed stays in the project and is
// given back to no one.
TEST(SimHost, AnImageLeftUnchangedGoesBackToItsLoader) {
  hostsim::Project project = one_layer_project(3);
  std::vector<int32_t> loaded, given_back;
  project.loader = [&](const hostsim::Layer&, int32_t number) {
    loaded.push_back(number);
    return hostsim::make_image(2, 2, 0xFF000000u | static_cast<uint32_t>(number));
  };
  project.unloader = [&](const hostsim::Layer&, int32_t number, hostsim::Image&& content) {
    EXPECT_EQ(content.pixels[0], 0xFF000000u | static_cast<uint32_t>(number));
    given_back.push_back(number);
  };
  SimHost host(std::move(project));
  host_command(host.record(), "tv_layerimage 1", nullptr);
  const uint32_t grey = 0x80808080u;
  host_put_block(host.record(), &grey, 0, 0, 1, 1, 0, 0);
  host_command(host.record(), "tv_layerimage 2", nullptr);
  host_command(host.record(), "tv_layerimage 1", nullptr);
  EXPECT_EQ(loaded, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(given_back, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(host.source().pixels[0], grey);
  EXPECT_TRUE(host.violations().empty());
}

TEST(SimHost, UndoableOnlyAfterAnImageChangedSinceTheUndoPoint) {
  hostsim::Project project = one_layer_project(2);
  for (auto& image : project.layers[0].images) image.content = hostsim::make_image(2, 2, 0xFF000000u);
  SimHost host(std::move(project));
  EXPECT_FALSE(host.undoable());  // no undo point yet
  host_command(host.record(), "TV_UPDATEUNDO", nullptr);
  host_command(host.record(), "tv_layerimage 1", nullptr);
  EXPECT_FALSE(host.undoable());  // an image left as it was
  const uint32_t grey = 0x80808080u;
  host_put_block(host.record(), &grey, 0, 0, 1, 1, 0, 0);
  host_command(host.record(), "tv_layerimage 0", nullptr);
  EXPECT_TRUE(host.undoable());
  ASSERT_TRUE(host.undo());
  EXPECT_FALSE(host.undoable());
  EXPECT_TRUE(host.violations().empty());
}
