// The private audio server that sound tests run against offers its null sink.
#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

TEST(AudioServer, NullSinkIsListedAsAnOutput)
{
    ASSERT_FALSE(qEnvironmentVariable("PULSE_SERVER").isEmpty());
    const auto outputs = QMediaDevices::audioOutputs();
    ASSERT_FALSE(outputs.isEmpty());
    bool found = false;
    for (const QAudioDevice &d : outputs)
        found = found || d.description().contains(QStringLiteral("KelvaraNull")) || d.id().contains("kv_null");
    EXPECT_TRUE(found);
}
