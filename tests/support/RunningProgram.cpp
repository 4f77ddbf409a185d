#include "tests/support/RunningProgram.h"

#include "app/CVorrelApp.h"
#include "platform/ui/MessageBox.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class RunningProgram : public ::testing::Environment {
public:
    void SetUp() override {
        const std::filesystem::path folder = RunningProgramFolder();
        std::filesystem::create_directory(folder / "preset");
        std::ofstream(folder / "vorrel.ini") << "[SETTING]\nPLAYINSTARTING=FALSE\n";
        theApp.SetProgramFile(folder / "vorrel");
        ASSERT_TRUE(theApp.Start({}));
    }
    void TearDown() override {
        platform::SetMessageBoxHandler({});
        theApp.ExitInstance();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new RunningProgram);

} // namespace

std::filesystem::path RunningProgramFolder() {
    static const QTemporaryDir folder;
    return folder.path().toStdString();
}
