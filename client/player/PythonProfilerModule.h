#pragma once
// Registers the script module "profiler", whose Push and Pop the scripts call around their
// work; they record nothing.
void initprofiler();
