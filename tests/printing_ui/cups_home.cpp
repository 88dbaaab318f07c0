// One private home for every print test of this process, set before the
// first test runs. libcups reads HOME (for ~/.cups/lpoptions) the first time
// it is used in a process and keeps it, so a home changed by one test after
// another had used libcups would leave the two reading different option
// files: the tests would pass alone and fail in one run. The user's default
// printer is thus not shared with the test processes that run beside it.
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <memory>

namespace {

class PrivateCupsHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("KORVATH_CUPS_DIR"))
            return;
        home_ = std::make_unique<QTemporaryDir>();
        if (home_->isValid())
            qputenv("HOME", home_->path().toLocal8Bit());
    }
private:
    std::unique_ptr<QTemporaryDir> home_;
};

[[maybe_unused]] ::testing::Environment* const gPrivateCupsHome =
    ::testing::AddGlobalTestEnvironment(new PrivateCupsHome);

} // namespace
