// Shared libraries: a library's own functions against the names that only
// the libraries it depends on define.
#include <gtest/gtest.h>

#include "platform/shared_library.h"

namespace {

TEST(SharedLibrary, OwnFunctionsExcludeThoseOfItsDependencies) {
    host::SharedLibrary maths = host::OpenSharedLibrary("libm.so.6");
    ASSERT_NE(maths, nullptr);
    EXPECT_NE(host::FindOwnFunction(maths, "cos"), nullptr);
    // The maths library depends on the C library: its lookup finds malloc, but malloc is not its own.
    EXPECT_NE(host::FindSharedFunction(maths, "malloc"), nullptr);
    EXPECT_EQ(host::FindOwnFunction(maths, "malloc"), nullptr);
    EXPECT_EQ(host::FindOwnFunction(maths, "system"), nullptr);
    EXPECT_EQ(host::FindOwnFunction(maths, "no_such_function"), nullptr);
    EXPECT_EQ(host::FindOwnFunction(maths, ""), nullptr);
    EXPECT_EQ(host::FindOwnFunction(nullptr, "cos"), nullptr);
    host::CloseSharedLibrary(maths);
}

}  // namespace
