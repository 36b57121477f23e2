// A program that crashes writes what happened, where, and its stack to its
// error stream (which scripts/run keeps in its log) and ends at once.
#pragma once

// Installed once at start-up, for every thread of the program.
void crash_report_install();
