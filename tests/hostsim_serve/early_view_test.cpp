// The view a step's reply shows, made while the step goes on: taken only
// under the key it was made under, and never when the destination may have
// changed since the plug-in announced it.
#include <gtest/gtest.h>

#include "hostsim/serve/early_view.h"
#include "hostsim_serve/live_fixture.h"

namespace {

hostsim::Image grey_ramp(int32_t width, int32_t height) {
  hostsim::Image view = hostsim::make_image(width, height);
  for (size_t i = 0; i < view.pixels.size(); ++i) view.pixels[i] = static_cast<uint32_t>(i * 7 % 256) * 0x01010101u;
  return view;
}

TEST(EarlyView, IsTakenOnlyUnderTheKeyItWasMadeUnder) {
  const hostsim::Image view = grey_ramp(640, 360), other = grey_ramp(640, 360);
  const hostsim::ChannelOrder order = hostsim::ChannelOrder::rgba();
  const hostsim::EarlyView::Key key{{0, 0, 0, 0}, 200, 120, 7, view.pixels.data()};
  const auto fresh = hostsim::shrunk_view(view, order, key.region, key.fit_width, key.fit_height);
  hostsim::EarlyView early;
  early.start(view, order, key);
  hostsim::EarlyView::Key later = key, elsewhere = key, smaller = key, other_pixels = key;
  later.host_calls = 8;
  elsewhere.region = {10, 10, 300, 200};
  smaller.fit_width = 100;
  other_pixels.pixels = other.pixels.data();
  for (const auto& wrong : {later, elsewhere, smaller, other_pixels}) EXPECT_FALSE(early.take(wrong));
  const auto made = early.take(key);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->bytes, fresh.bytes);
  EXPECT_EQ(made->width, fresh.width);
  EXPECT_FALSE(early.take(key)) << "taken once";
  early.start(view, order, later);
  early.settle();
  EXPECT_TRUE(early.take(later));
}

// Steps with the view their reply shows, and the reply's view compared with
// the destination reduced afresh: after a slide (the view announced last);
// asked at another size; after steps whose reply shows none; after a write
// and an undo in one job, where the host itself changes the destination
// after the plug-in's last announcement; after closing the panel, where the
// plug-in calls the host after announcing.
TEST(EarlyView, AStepsReplyShowsTheDestinationAsTheHostHoldsIt) {
  Live l(8765);
  const hostsim::ViewRequest shown{{}, 300, 200, hostsim::ViewMode::kGrey, hostsim::SourceChannel::kColour, {}},
      smaller{{}, 150, 100, hostsim::ViewMode::kGrey, hostsim::SourceChannel::kColour, {}};
  struct Case {
    const char* lines;
    const hostsim::ViewRequest* step_view;
    const hostsim::ViewRequest* asked;
  } cases[] = {
      {"slide start 40\n", &shown, &shown},
      {"slide start 5\n", &shown, &smaller},
      {"slide start 5\n", nullptr, &shown},
      {"answer choice first\nanswer number 1\nanswer number 2\nclick write\n", &shown, &shown},
      {"slide start 5\nundo\n", &shown, &shown},
      {"event closed\n", &shown, &shown},
  };
  for (const Case& c : cases) {
    const auto outcome = l.live->run_steps(c.lines, c.step_view);
    ASSERT_EQ(outcome.error, "") << c.lines;
    const auto reply = l.live->snapshot({}, *c.asked).view;
    const hostsim::SimHost& host = l.run->host();
    const auto fresh = hostsim::shrunk_view(host.destination(), host.options().channel_position, {}, c.asked->fit_width,
                                            c.asked->fit_height);
    EXPECT_EQ(reply.channels, fresh.channels) << c.lines;
    EXPECT_TRUE(reply.bytes == fresh.bytes) << c.lines;
  }
}

}  // namespace
