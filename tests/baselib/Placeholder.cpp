/*
 * Includes the log header and holds one test that succeeds.
 */
#include "baselib/log_core.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { SUCCEED(); }
