/*
 * Checks that a new instance record starts zeroed with null texts, and that replace_text gives a
 * field its own copy.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/instance_record.h"

namespace {

TEST(InstanceRecord, NewRecordIsAllZeroWithNullTexts) {
  InstanceRecord* r = create_instance();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->language, 0);
  EXPECT_EQ(r->start, 0);
  EXPECT_EQ(r->end, 0);
  EXPECT_EQ(r->window, 0);
  EXPECT_EQ(r->xpos, 0);
  EXPECT_EQ(r->ypos, 0);
  EXPECT_EQ(r->selectionstart, 0);
  EXPECT_EQ(r->selectionend, 0);
  EXPECT_EQ(r->invert, 0);
  EXPECT_EQ(r->path, nullptr);
  EXPECT_EQ(r->name, nullptr);
  destroy_instance(r);
}

// Run under the sanitizers or valgrind, a leaked old text shows as a leak.
TEST(InstanceRecord, ReplacingATextKeepsOneLiveCopy) {
  InstanceRecord* r = create_instance();
  const char original[] = "c:\\anim";
  ASSERT_TRUE(replace_text(r->path, original));
  // A different address shows that the field doesn't point into the caller's buffer.
  EXPECT_NE(r->path, original);
  ASSERT_TRUE(replace_text(r->path, "d:\\other"));
  // The length limits the copy: 5 characters of "frame.tga" are stored as "frame", ended by a NUL.
  ASSERT_TRUE(replace_text(r->name, "frame.tga", 5));
  EXPECT_STREQ(r->path, "d:\\other");
  EXPECT_STREQ(r->name, "frame");
  destroy_instance(r);
}

}  // namespace
