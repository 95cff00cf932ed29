// Binding functions of a shared library built for the tests: one load per
// lower-cased name, case kept for function names, failures retried and
// reported in debug mode, and every library released at the unit's teardown.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "runtime/dll_calls.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"
#include "runtime/runtime_unit.h"
#include "runtime/tests/files_test_support.h"

namespace {

using namespace files_test;

// Gathers debug texts so tests can check exactly which failures were reported.
std::vector<std::string> debugTexts;
void CollectDebugText(const char* text) { debugTexts.push_back(text); }

// Each test holds its own copy of the library as "libtestbind.so".
class DllBinding : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        // Each test gets its own copy of the built test library.
        WriteFileBytes("libtestbind.so", ReadFileBytes(TESTBIND_LIBRARY));
        // ReleaseLoadedDlls runs in both SetUp and TearDown, so every test starts with
        // LoadedDllCount at 0.
        ReleaseLoadedDlls();
        debugTexts.clear();
        SetDebugOutputSink(CollectDebugText);
        // Debug mode turns on the failure reports that some tests check.
        engine.debug = 1;
    }
    void TearDown() override {
        ReleaseLoadedDlls();
        SetDebugOutputSink(nullptr);
        engine.debug = 0;
        FolderTest::TearDown();
    }
    bool LibraryStillLoaded() {
        // RTLD_NOLOAD returns a handle only when the library is already loaded; closing it again
        // keeps the check from changing the load count.
        void* handle = dlopen((folder_ + "/libtestbind.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }
};

using AddTwoFunction = int (*)(int);
using HalveFunction = double (*)(double);

TEST_F(DllBinding, TwoLetterCasesLoadTheLibraryOnce) {
    StrVal upper("./LIBTESTBIND.SO");
    DllFunction function = nullptr;
    // BindDllFunction lowers the library name in place, as the next check shows, and loads it
    // under that name.
    BindDllFunction(upper, StrVal("AddTwo"), &function);
    EXPECT_STREQ("./libtestbind.so", StrValCStr(upper));
    ASSERT_NE(nullptr, function);
    EXPECT_EQ(7, reinterpret_cast<AddTwoFunction>(function)(5));

    StrVal lower("./libtestbind.so");
    BindDllFunction(lower, StrVal("Halve"), &function);
    ASSERT_NE(nullptr, function);
    EXPECT_EQ(1.5, reinterpret_cast<HalveFunction>(function)(3.0));
    // The second bind, under the lowercase name, reuses the first load.
    EXPECT_EQ(1, LoadedDllCount());
    EXPECT_STREQ("./libtestbind.so", StrValCStr(LoadedDllName(0)));

    // Function names keep their case; a missing function reports nothing.
    BindDllFunction(lower, StrVal("addtwo"), &function);
    EXPECT_EQ(nullptr, function);
    BindDllFunction(lower, StrVal(), &function);
    EXPECT_EQ(nullptr, function);
    EXPECT_EQ(1, LoadedDllCount());
    EXPECT_TRUE(debugTexts.empty());
}

TEST_F(DllBinding, TwoNamesOfOneLibraryAreTwoEntriesAndBothAreReleased) {
    InitRuntimeUnit(true);
    StrVal first("./libtestbind.so");
    // The extra slash makes a different text and so a second list entry, although the system
    // returns the same library and therefore the same address.
    StrVal second(".//libtestbind.so");
    DllFunction a = nullptr;
    DllFunction b = nullptr;
    BindDllFunction(first, StrVal("AddTwo"), &a);
    BindDllFunction(second, StrVal("AddTwo"), &b);
    EXPECT_EQ(a, b);
    ASSERT_EQ(2, LoadedDllCount());
    EXPECT_TRUE(LibraryStillLoaded());
    // Tearing the unit down releases both entries, after which the library is no longer loaded at
    // all.
    InitRuntimeUnit(false);
    EXPECT_EQ(0, LoadedDllCount());
    EXPECT_FALSE(LibraryStillLoaded());
}

TEST_F(DllBinding, FailedLoadsAreReportedInDebugModeAndTriedAgain) {
    // Starts non-null so the test can see a failed bind write nullptr.
    DllFunction function = reinterpret_cast<DllFunction>(&CollectDebugText);
    StrVal missing("./LibMissing.so");
    BindDllFunction(missing, StrVal("AddTwo"), &function);
    EXPECT_EQ(nullptr, function);
    // The failed load is not remembered: once the lowered file name exists, the same call loads
    // it, and the single report names the lowered path.
    WriteFileBytes("libmissing.so", ReadFileBytes(TESTBIND_LIBRARY));  // now it exists
    BindDllFunction(missing, StrVal("AddTwo"), &function);
    EXPECT_NE(nullptr, function);
    EXPECT_EQ(std::vector<std::string>{"TXFailed to load: ./libmissing.so"}, debugTexts);

    debugTexts.clear();
    // With debug off a failed load sends no text, but the name is still lowered.
    engine.debug = 0;
    StrVal windowsName("USER32.DLL");
    BindDllFunction(windowsName, StrVal("MessageBoxA"), &function);
    EXPECT_EQ(nullptr, function);
    EXPECT_STREQ("user32.dll", StrValCStr(windowsName));
    EXPECT_TRUE(debugTexts.empty());

    // Overlong names are refused whole, never cut to a shorter name.
    engine.debug = 1;
    StrVal longName(("./" + std::string(3000, 'l') + ".so").c_str());
    BindDllFunction(longName, StrVal("AddTwo"), &function);
    EXPECT_EQ(nullptr, function);
    StrVal good("./libtestbind.so");
    BindDllFunction(good, StrVal(std::string(5000, 'f').c_str()), &function);
    EXPECT_EQ(nullptr, function);
    // Only libtestbind.so and libmissing.so are loaded; the 5000-letter function name just gives
    // nullptr, so the one report comes from the overlong library name.
    EXPECT_EQ(2, LoadedDllCount());
    ASSERT_EQ(1u, debugTexts.size());
    EXPECT_EQ(0u, debugTexts[0].find("TXFailed to load: ./lll"));
}

}  // namespace
