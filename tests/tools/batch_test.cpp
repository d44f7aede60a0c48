// voqtool render and thumbnail over many files at once: every file done, each failure named.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/tool_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kPicture = "I#C>1,4:L>0,0,639,349:";

class Batch : public ToolFolder {
 protected:
  // The PNG files in a folder of the test's, by name.
  std::vector<std::string> pngs(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path / dir))
      if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Fifty files four at a time, one of them a link to nowhere: the other 49 are rendered, the
// broken one is the only message, and the status says that something failed.
TEST_F(Batch, FiftyFilesOneBrokenGiveFortyNinePicturesAndOneMessage) {
  std::vector<std::string> args = {"render"};
  for (int i = 0; i < 50; ++i) {
    const std::string name = "in/f" + std::to_string(i) + ".voq";
    if (i == 17) fs::create_symlink("nowhere.voq", folder.path / name);
    else put(name, kPicture + "C>1," + std::to_string(i % 16) + ":L>0,349,639,0:");
    args.push_back(name);
  }
  args.insert(args.end(), {"--outdir", "out", "-j", "4"});
  testrun::Result r = tool(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voqtool render: cannot read in/f17.voq: No such file or directory\n");
  EXPECT_EQ(r.out, "");
  std::vector<std::string> made = pngs("out");
  EXPECT_EQ(made.size(), 49u);
  EXPECT_EQ(std::count(made.begin(), made.end(), "f17.png"), 0);
  // A file of the batch comes out as it does alone.
  ASSERT_EQ(tool({"render", "in/f5.voq", "-o", "alone.png"}).status, 0);
  EXPECT_EQ(testrun::slurp((folder.path / "out/f5.png").string()), testrun::slurp((folder.path / "alone.png").string()));
  // The same for thumbnails, their options given to every file.
  args[0] = "thumbnail";
  args.insert(args.end(), {"--size", "40", "--outdir", "thumbs"});
  r = tool(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voqtool thumbnail: cannot read in/f17.voq: No such file or directory\n");
  made = pngs("thumbs");
  EXPECT_EQ(made.size(), 49u);
}

TEST_F(Batch, OutputsGoBesideTheirInputsOrIntoTheFolder) {
  put("a/x.voq", kPicture);
  put("b/x.voq", kPicture);
  put("b/y.voq", kPicture);
  // Beside each input (the folder is made when it is missing).
  testrun::Result r = tool({"render", "a/x.voq", "b/x.voq", "b/y.voq"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(folder.path / "a/x.png"));
  EXPECT_TRUE(fs::exists(folder.path / "b/x.png"));
  EXPECT_TRUE(fs::exists(folder.path / "b/y.png"));
  // Into one folder two inputs would write one name: the second fails before it starts and
  // names both; the others are done.
  r = tool({"render", "a/x.voq", "b/x.voq", "b/y.voq", "--outdir", "new/out", "-j", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "voqtool render: cannot write new/out/x.png for b/x.voq: it is also the output of a/x.voq\n");
  EXPECT_EQ(pngs("new/out"), (std::vector<std::string>{"x.png", "y.png"}));
  // One file with --outdir is a batch of one.
  r = tool({"thumbnail", "b/y.voq", "--outdir", "one"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pngs("one"), std::vector<std::string>{"y.png"});
  // A folder that cannot be made is said before any file is started.
  r = tool({"render", "a/x.voq", "b/y.voq", "--outdir", "a/x.voq/out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("voqtool render: cannot make a/x.voq/out: ", 0), 0u) << r.err;
}

// A replay stopped at its limit says so with its file's name, which alone would not be needed.
TEST_F(Batch, WhatAFileSaysNamesTheFile) {
  put("zone.voq", "I#X>4,9998:X>4,0,0,0,10,10,2,hi:<>1,2,1:");
  put("ok.voq", kPicture);
  testrun::Result r = tool({"render", "ok.voq", "zone.voq", "--max-seconds", "5"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "voqtool render: zone.voq: stopped at the limit of 5 s of virtual time\n");
  EXPECT_TRUE(fs::exists(folder.path / "zone.png"));
  // Every file gets the options, an option's value included even where it looks like one.
  put("keys.voq", "I#<>1,1,1:");
  r = tool({"render", "ok.voq", "keys.voq", "--keys", "-o", "--outdir", "k"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pngs("k"), (std::vector<std::string>{"keys.png", "ok.png"}));
}

TEST_F(Batch, BadBatchArgumentsAreUsageErrors) {
  put("a.voq", kPicture);
  put("b.voq", kPicture);
  const std::vector<std::vector<std::string>> cases = {
      {"render", "a.voq", "b.voq", "-o", "x.png"},
      {"render", "a.voq", "b.voq", "-j", "0"},
      {"render", "a.voq", "b.voq", "-j", "many"},
      {"render", "a.voq", "b.voq", "-j"},
      {"render", "a.voq", "--outdir"},
      {"render", "a.voq", "--outdir", ""},
      {"render", "-j", "2"},
      {"thumbnail", "a.voq", "b.voq", "-j", "2"},
      {"thumbnail", "--outdir", "d"},
      {"thumbnail", "a.voq", "b.voq", "--outdir", "d", "--size", "0"},
  };
  for (const auto& c : cases) {
    testrun::Result r = tool(c);
    SCOPED_TRACE(c.back());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: voqtool " + c[0], 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder.path / "a.png"));
  EXPECT_FALSE(fs::exists(folder.path / "d"));
}

// On a terminal a bar shows the files done; through a pipe nothing but the messages.
TEST_F(Batch, AProgressBarOnlyOnATerminal) {
  std::vector<std::string> args = {VOQTOOL_PATH, "render"};
  for (int i = 0; i < 5; ++i) {
    put("p" + std::to_string(i) + ".voq", kPicture);
    args.push_back("p" + std::to_string(i) + ".voq");
  }
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(folder.path.c_str()) != 0) _exit(120);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char buf[1024];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) shown.append(buf, static_cast<size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(shown.find("] 0/5"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r[##############################] 5/5"), std::string::npos) << shown;
  testrun::Result piped = tool(std::vector<std::string>(args.begin() + 1, args.end()));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
