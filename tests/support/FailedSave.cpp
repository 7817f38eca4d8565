/*
 * Takes the target's bytes and its folder's file listing, runs the save under a size limit, then
 * checks the error text and compares both again.
 */
#include "support/FailedSave.h"

#include "platform/core/Error.h"
#include "support/FileSizeLimit.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kvtest {

void expectSaveFailsKeepingTheFile(const QString &path, const std::function<void()> &save, long limit)
{
    const QByteArray old = Sandbox::readFile(path);
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // A failed assertion returns from here, so the save never runs without an existing target.
    ASSERT_TRUE(before.contains(QFileInfo(path).fileName())) << path.toStdString();
    QString message;
    try {
        // Lives only inside the try block, so the old limit is back before the catch body and the
        // checks below run.
        const FileSizeLimit fileSize(static_cast<rlim_t>(limit));
        save();
        ADD_FAILURE() << "the save of " << path.toStdString() << " reported success";
    } catch (const kv::Error &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(path)) && message.contains(QStringLiteral("File too large")))
        << message.toStdString();
    EXPECT_EQ(Sandbox::readFile(path), old) << path.toStdString();
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
}

} // namespace kvtest
