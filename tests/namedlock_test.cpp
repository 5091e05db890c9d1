/*
 * Tests a lock that is named by a plain file name and may be held by several holders at once, and
 * that counts as taken until its last holder is destroyed. Each NamedLock holds from construction
 * until destruction.
 */
#include "platform/namedlock.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TEST(NamedLock, AnyNumberOfHoldersAndTakenUntilTheLastGoes)
{
    // The process id in the name keeps test runs that happen at the same time from sharing one
    // lock.
    const QString name = u"Zentrova_test_"_s + QString::number(qint64(::getpid()));
    EXPECT_FALSE(NamedLock::isTaken(name));
    auto first = std::make_unique<NamedLock>(name);
    auto second = std::make_unique<NamedLock>(name);
    EXPECT_TRUE(first->isHeld());
    EXPECT_TRUE(second->isHeld());
    EXPECT_TRUE(NamedLock::isTaken(name));
    first.reset();
    // The second holder still holds the lock, so releasing the first leaves it taken.
    EXPECT_TRUE(NamedLock::isTaken(name));
    second.reset();
    EXPECT_FALSE(NamedLock::isTaken(name));

    // Lock files outlive their holders by design; this one is only the test's.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + name + u".lock"_s);
}

TEST(NamedLock, NamesThatAreNotPlainFileNamesAreNotHeld)
{
    for (const QString &name : {QString(), u".."_s, u"../escape"_s, u"a/b"_s})
        EXPECT_FALSE(NamedLock(name).isHeld()) << name.toStdString();
}

}  // namespace
