// Test entry point: a QApplication on the offscreen platform unless the test runs
// under the private X server that tests/support/with-servers.sh started, with the
// image readers set up as every program's start-up sets them.
#include "platform/core/PictureLimits.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("KV_PRIVATE_X"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KV_TEST_SOURCE_DIR
    if (qEnvironmentVariableIsEmpty("KV_SOURCE_DIR"))
        qputenv("KV_SOURCE_DIR", KV_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("KV_BINARY_DIR"))
        qputenv("KV_BINARY_DIR", KV_TEST_BINARY_DIR);
#endif
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    kv::allowLargePictures();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
