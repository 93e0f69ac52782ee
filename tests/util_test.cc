/*
 * Builds against term.h, test_util.h and utf8.h with one lower-casing check.
 */
#include <gtest/gtest.h>

#include "term.h"
#include "test_util.h"
#include "utf8.h"

TEST(Utf8, PlaceholderBuilds) { EXPECT_EQ(Minusculas("ABC"), "abc"); }
