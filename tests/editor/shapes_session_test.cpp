// The shape tools and the colour dialogs end to end: a whole editor session run by voqtool
// edit from the menu (points, a line chain, a rectangle, bars, a 3-D bar, a circle, an oval,
// an operation colour, a fill pattern, a fill and a palette entry), saved and compared byte for
// byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "edit_session.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using namespace edit_session;

TEST(ShapesSession, SavedFileHoldsWhatEachToolAndDialogRecorded) {
  const TempFolder folder("shapes_session");
  const fs::path& dir = folder.path;
  const std::string script =
      "wait 500\n" +
      item(6) + "click 100 100\nclick 200 150\nclick 300 120\n" + kBoth +              // Line Drawing
      item(23) + "click 50 50\nclick 150 100\n" + kBoth +                               // Rectangle
      item(17) + "click 300 200\nclick 350 250\n" + kBoth +                             // BAR
      item(18) + "click 400 200\nclick 440 250\n" + kBoth +                             // BAR 3d
      item(21) + "click 500 100\nclick 470 100\nclick 500 100\nclick 530 100\n" + kBoth +  // Circles
      item(22) + "click 500 250\nclick 560 280\n" + kBoth +                             // Ovals
      item(5) + "click 10 300\n" + kBoth +                                              // Polymarker
      item(7) + "click 212 15\nclick 320 146\n" +                                       // Operation Color
      item(9) + "click 130 225\n" +                                                     // Set Fill Pattern
      item(10) + "click 320 132\nclick 600 300\nclick 600 300 right\n" +                // Fill
      item(8) + "click 50 15\ntype \"20\\r\"\ntype \"y\\r\"\n" +                        // Alter Palette
      item(2) + "type \"OUT.VOQ\\r\"\n" + item(0) + "click 320 175 right\n";            // Save, Quit
  const Result run_result = run(dir, script);
  EXPECT_EQ(run_result.status, 0);
  const std::string& bytes = run_result.saved;
  // The circle's first radius click lies left of its centre: that circle has radius 3.
  EXPECT_EQ(bytes,
            "\r\nI#L>100,100,200,150:D>300,120:Z>50,50,150,100:B>300,200,350,250,1:"
            "\r\nI#B>400,200,440,250,20,1:O>500,100,3:O>500,100,30:"
            "\r\nI#Q>500,250,60,30:P>10,300:C>2,5:A>5:F>600,300,1:"
            "\r\nI#S>1,20:");
}

}  // namespace
