// What the shell shows for each result: the message, the style of the box
// (icon and foreground flag) and, for result 3 alone, the support article
// opened after the box; the exit code is the result itself.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Caption = "Quorvant Sxs Mender Tool";
const std::string Information = "0x10040";  // MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND
const std::string Error = "0x10010";        // MB_OK | MB_ICONERROR | MB_SETFOREGROUND
const std::string UnknownError = "An unknown error occurred. Repairing manifests failed.";

struct PresentationCase {
    int result;
    std::string style;
    std::string text;
    std::string opened;  // the shell's request to open the article, if any
};

class ShellPresentation : public ::testing::Test {
protected:
    // What the shell asked to show, one line a request (see ShellClient.cpp).
    std::string Shown() { return ReadFileBytes(folder_ / "shown.txt"); }

    int Run(int result) {
        RemovePath(folder_ / "shown.txt");
        return RunProcess("\"" + std::string(SXS_TEST_BIN) + "\\shell\\sxsshell.exe\" result " +
                              std::to_string(result),
                          120000, folder_.Path().c_str());
    }

    ScratchFolder folder_{"presentation"};
};

TEST_F(ShellPresentation, EachResultShowsItsMessageWithItsIconAndExitsWithIt) {
    const PresentationCase cases[] = {
        {0, Information, "All installed manifests are correct.", ""},
        {1, Information, "Incorrect manifests were detected and repaired.", ""},
        {2, Error, "Incorrect manifests were detected, but they could not be repaired.", ""},
        {3, Error,
         "Your system is missing critical files related to MSXML 4.0 SP1.\\nClick OK to visit "
         "https://support.quorvant.com/ArticleViewer/511\\nfor details on fixing this problem.",
         "open open|https://support.quorvant.com/ArticleViewer/511|1\n"},
        {10, Error, "This application can only be run on Windows XP or later.", ""},
        {20, Error, UnknownError, ""},
        {7, Error, UnknownError, ""},  // outside the table: shown as 20, exits with 7
    };
    for (const PresentationCase& presentation : cases) {
        SCOPED_TRACE(presentation.result);
        EXPECT_EQ(presentation.result, Run(presentation.result));
        EXPECT_EQ("box " + presentation.style + "|" + Caption + "|" + presentation.text + "\n" +
                      presentation.opened,
                  Shown());
    }
}

}  // namespace
