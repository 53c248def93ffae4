#pragma once

// Makes FRYazdir (report name, dataset: the list runner) and RaporHazirla
// (query report name) known to every script engine of the program.
void RegisterReportScriptBindings();
