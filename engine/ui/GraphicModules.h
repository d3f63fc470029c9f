#pragma once
// The script modules of the 2D graphics: "grp" (the screen object, drawing, cameras, text bars
// and screenshots), "grpImage" (free-standing image instances) and "grpText" (free-standing
// text instances). Each init registers its module in the running interpreter.
#include <string>

void initgrp();
void initgrpImage();
void initgrpText();

// Where grp.SaveScreenShot writes: the "TORVA2" folder of the user's documents folder, made
// when missing, with a trailing "/"; empty (one log line) when it cannot be made.
std::string GetScreenShotFolder();
// prefix + "MMDD_hhmmss.jpg" of the local time; when that file exists, "MMDD_hhmmss_N.jpg" with
// the first free N from 2. Empty when the name would pass 515 characters or no N is free.
std::string MakeScreenShotFileName(const std::string& prefix);

// The line splitting of grpText: lines of at most `lineLength` bytes (a two-byte character is
// never cut, so a line may be one byte longer), "|" forcing a break.
int GetSplitingTextLineCount(const char* text, int lineLength);
std::string GetSplitingTextLine(const char* text, int lineLength, int lineIndex);
