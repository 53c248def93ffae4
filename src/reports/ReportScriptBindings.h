#pragma once

// Makes FRYazdir (report name, dataset: the list runner) known to every
// script engine of the program.
void RegisterReportScriptBindings();
