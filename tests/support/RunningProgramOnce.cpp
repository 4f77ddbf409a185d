// Linking this file starts the program once per test process, without arguments, in a
// temporary portable program folder (RunningProgramFolder()) with an empty "preset" folder and a
// settings file without the start-up solo; it ends after the last test.
#include "platform/ui/MessageBox.h"
#include "tests/support/RunningProgram.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class RunningProgramOnce : public ::testing::Environment {
public:
    void SetUp() override {
        const std::filesystem::path folder = RunningProgramFolder();
        std::filesystem::create_directory(folder / "preset");
        std::ofstream(folder / "vorrel.ini") << "[SETTING]\nPLAYINSTARTING=FALSE\n";
        ASSERT_TRUE(StartProgram(folder / "vorrel"));
    }
    void TearDown() override {
        platform::SetMessageBoxHandler({});
        EndProgram();
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new RunningProgramOnce);

} // namespace

std::filesystem::path RunningProgramFolder() {
    static const QTemporaryDir folder;
    return folder.path().toStdString();
}
