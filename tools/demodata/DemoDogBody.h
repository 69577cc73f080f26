#pragma once

#include <string>

class DemoDataWriter;

// The guard dog's own body: a four-legged figure on a skeleton of its own at three levels of
// detail ("<folder><name>_LOD1.gr2" to "_LOD3.gr2") with its fur ("<folder><name>.tga"), and in
// the folder "<folder><name>/" its animation table ("animinfo.txt", one dog animation for every
// row the characters ask for), its options and its stand, walk, run, bite, hit, death, alert and
// lying animations.
void WriteDemoDogBody(const DemoDataWriter& out, const std::string& folder, const std::string& name);
