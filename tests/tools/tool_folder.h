// A test that runs voqtool in a folder of its own, on files it puts there.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/files/run_program.h"
#include "tests/temp_folder.h"

class ToolFolder : public testing::Test {
 protected:
  TempFolder folder{"voqtool_folder"};
  // Writes a file (and the folders it is in) under the test's folder.
  void put(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((folder.path / name).parent_path());
    std::ofstream(folder.path / name, std::ios::binary) << bytes;
  }
  // Runs voqtool with these arguments in the test's folder.
  testrun::Result tool(std::vector<std::string> args) {
    args.insert(args.begin(), VOQTOOL_PATH);
    testrun::Options opt;
    opt.dir = folder.path.string();
    return testrun::run(args, opt);
  }
};
