#pragma once
// The installation's self-test ("--lumo-selftest"): every pack of the folder "pack" is opened
// and every entry read, then the script library is imported from "python27.zip". No window
// opens. The report "lumo-selftest.txt" is written in the current folder (the program folder).

// Every entry readable and the imports done.
inline constexpr int kSelfTestPassed = 0;
inline constexpr int kSelfTestReportNotWritable = 10;
inline constexpr int kSelfTestNoPack = 11;
// A pack that does not open, or the imports failed.
inline constexpr int kSelfTestFailed = 12;
// Some entries could not be read.
inline constexpr int kSelfTestRejectedEntries = 13;

int RunSelfTest();
