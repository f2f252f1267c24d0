#include "platform/Sync.h"

#include <gtest/gtest.h>

TEST(Sync, AutoResetEventReleasesOneWait)
{
    HANDLE ev = CreateEvent(FALSE, FALSE);
    EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_TIMEOUT);
    SetEvent(ev);
    EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_TIMEOUT);
}
