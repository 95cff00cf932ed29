// The handheld's number formatter, clock arithmetic, sleep, debug output,
// shell command and file-name prompt, installed into the shared runtime.
#include "handheld/program/runtime_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include "platform/device/device_io.h"
#include "platform/device/sim_control.h"
#include "runtime/error_log.h"
#include "runtime/host_commands.h"
#include "runtime/strval.h"

namespace {

class HandheldServices : public ::testing::Test {
 protected:
  void SetUp() override {
    device::sim::SimConfig config;
    config.root = "/tmp";
    config.clock = device::sim::ClockMode::Virtual;
    device::sim::ResetSim(config);
  }
  void TearDown() override {
    SetSignificantDigitsFormatter(nullptr);
    SetDebugPrinter(nullptr);
    SetHostCommandOverrides(nullptr, nullptr);
  }
};

TEST_F(HandheldServices, FormatsTenSignificantDigitsTheHandheldsWay) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {3, "3"},
      {100, "100"},
      {-2.25, "-2.25"},
      {0.5, ".5"},
      {-0.25, "-.25"},
      {1.0 / 3, ".3333333333"},
      {2.0 / 3, ".6666666667"},
      {0.05, ".05"},
      {0.0001, ".0001"},
      {0.00001, "1.000000000e-05"},
      {1234567890, "1234567890"},
      {12345678901.0, "1.234567890e+10"},
      {1e10, "1.000000000e+10"},
      {0, ".0"},
      {-0.0, ".0"},  // not "-": negative zero is zero
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
      {-1e-300, "-1.000000000e-300"},
  };
  for (const Case& c : cases) {
    char buffer[32] = {};
    EXPECT_STREQ(c.text, FormatSignificantDigits(c.value, 10, buffer)) << c.value;
  }
}

// Rounding that carries into a new power of ten: the text takes the form of
// the rounded value, and the exponent form keeps digits - 1 decimals.
TEST_F(HandheldServices, RoundingCarriesKeepTheFormOfTheRoundedValue) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      // fixed form up to the last value that stays below 10^digits
      {9999999999.4, 10, "9999999999"},
      {999999999.95, 10, "1000000000"},
      {0.99999999996, 10, "1"},
      // fixed form carried into exponent form
      {9999999999.5, 10, "1.000000000e+10"},
      {-9999999999.5, 10, "-1.000000000e+10"},
      {999.5, 3, "1.00e+03"},
      {9.5, 1, "1e+01"},
      // within exponent form, up and down, to a third exponent digit
      {99999999999.5, 10, "1.000000000e+11"},
      {9.9999999999e20, 10, "1.000000000e+21"},
      {9.99999999996e-6, 10, "1.000000000e-05"},
      {9.99999999999e99, 10, "1.000000000e+100"},
      {9.9999999999999e-300, 10, "1.000000000e-299"},
      // exponent form carried into fixed form
      {9.99999999996e-5, 10, ".0001"},
      {-9.996e-5, 3, "-.0001"},
  };
  for (const Case& c : cases) {
    char buffer[32] = {};
    EXPECT_STREQ(c.text, FormatSignificantDigits(c.value, c.digits, buffer)) << c.value << " to " << c.digits;
  }
}

TEST_F(HandheldServices, TheNumberToTextRuleUsesTheInstalledFormatter) {
  EXPECT_STREQ("0.5", StrValCStr(StrVal(0.5)));
  InstallHandheldServices(nullptr);
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.5, ".5"}, {0, "0"}, {-0.0, "0"}, {3, "3"}, {-0.25, "-.25"}, {1e10, "1.000000000e+10"}};
  for (const Case& c : cases) EXPECT_STREQ(c.text, StrValCStr(StrVal(c.value))) << c.value;
  SetSignificantDigitsFormatter(nullptr);
  EXPECT_STREQ("0.5", StrValCStr(StrVal(0.5)));
}

TEST_F(HandheldServices, ClockCountsFromAStampAndSleepsTakeTheirTime) {
  long seconds = 0;
  long microseconds = 0;
  device::TimeOfDay(&seconds, &microseconds);
  NanoSleepMs(1500);
  EXPECT_NEAR(1500.0, MillisecondsSince(seconds, microseconds), 0.1);
  // A stamp later in its second than now still gives the right difference.
  EXPECT_NEAR(1000.0 - 999.0, MillisecondsSince(seconds + 1, 999000) - MillisecondsSince(seconds + 2, 0), 0.1);
}

TEST_F(HandheldServices, DebugOutputIsTheBareText) {
  InstallHandheldServices(nullptr);
  testing::internal::CaptureStdout();
  DebugPrint(StrVal("x = "));
  DebugPrint(StrVal());
  DebugPrint(StrVal(3));
  EXPECT_EQ("x = 3", testing::internal::GetCapturedStdout());
}

TEST_F(HandheldServices, CommandsRunThroughTheShellInTheBackgroundUnlessWaitedFor) {
  InstallHandheldServices(nullptr);
  double result = -1;
  EXPECT_EQ(1.0, RunExternalProgram(StrVal("./tool a b"), 0, 1, &result));
  EXPECT_EQ(1.0, RunExternalProgram(StrVal("./tool c"), 1, 0, &result));
  EXPECT_EQ(0.0, result);
  const std::vector<std::string> expected = {"./tool a b &", "./tool c"};
  EXPECT_EQ(expected, device::sim::ShellLog());
}

double seenX = -1;
double seenY = -1;

void TypeName(StrVal& text, double x, double y) {
  seenX = x;
  seenY = y;
  text = StrVal((std::string(StrValCStr(text)) + "save1.dat").c_str());
}

TEST_F(HandheldServices, TheFileNamePromptEditsFile) {
  InstallHandheldServices(nullptr);
  EXPECT_STREQ("File:", StrValCStr(RequestFileName(1, StrVal("Saves|*.sav"))));
  InstallHandheldServices(TypeName);
  EXPECT_STREQ("File:save1.dat", StrValCStr(RequestFileName(0, StrVal())));
  EXPECT_EQ(0.0, seenX);
  EXPECT_EQ(100.0, seenY);
}

}  // namespace
