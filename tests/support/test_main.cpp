// GoogleTest entry for the Windows test programs.
#include "thread_settle.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    WaitForThreadsToSettle();
    return result;
}
