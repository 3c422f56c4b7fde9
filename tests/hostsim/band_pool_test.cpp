#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hostsim/files/band_pool.h"

namespace {

// Every band runs once, however many bands and threads; calls made at
// once from several threads each get all their own bands done, and a call
// after them finds the kept threads ready again.
TEST(BandPool, EveryBandOfEveryCallRunsOnce) {
  ASSERT_GE(hostsim::band_threads(), 1u);
  ASSERT_LE(hostsim::band_threads(), 8u);
  auto run = [](size_t bands) {
    std::vector<std::atomic<int>> runs(bands);
    hostsim::run_bands(bands, [&](size_t i) { runs[i].fetch_add(1); });
    size_t wrong = 0;
    for (const auto& r : runs) wrong += r.load() == 1 ? 0u : 1u;
    return wrong;
  };
  for (const size_t bands : {0u, 1u, 2u, 7u, 33u}) EXPECT_EQ(run(bands), 0u) << bands << " bands";
  std::vector<size_t> wrong(4, 1);
  std::vector<std::thread> callers;
  for (size_t c = 0; c < wrong.size(); ++c)
    callers.emplace_back([&, c] {
      for (int round = 0; round < 200; ++round) wrong[c] = run(5 + c) + (round ? wrong[c] : 0);
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong, std::vector<size_t>(4, 0));
  EXPECT_EQ(run(9), 0u);
}

}  // namespace
