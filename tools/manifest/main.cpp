// manifest: makes manifest key pairs, signs installations and checks them (see ManifestTool.h).
#include "tools/manifest/ManifestTool.h"

int main(int argc, char** argv) { return RunManifestTool(std::vector<std::string>(argv + 1, argv + argc)); }
