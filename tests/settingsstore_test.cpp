/*
 * Tests SettingsStore, which keeps named values in an ini file with a [Settings] section under a
 * fixed subpath of a given base folder. Reads that find nothing give the caller's default and
 * create no file. The first write creates the file, and a store opened later on the same folder
 * reads the values back. ReadInteger takes only plain decimal text within int range, and any other
 * text gives the default. Values stored as anything but text make both readers throw
 * std::runtime_error, and a write that cannot reach the file throws too.
 */
#include "online/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Used only as the base name of the settings file, so these tests and the store agree on one file
// path.
const QString storeName = QStringLiteral("AD894BC54E0E98F452CB8513A6A6C6C2");

class SettingsStoreTest : public testing::Test
{
protected:
    // Held in an optional so that emplace can delete the old temporary folder and make a new one
    // in its place.
    std::optional<QTemporaryDir> ownFolder{std::in_place};
    const QTemporaryDir &folder() const { return *ownFolder; }

    // QSettings keeps a parsed copy of each file and rereads it only when its time stamp or size
    // changes; a file rewritten within the same instant needs a fresh folder to be seen.
    void useFreshFolder() { ownFolder.emplace(); }

    // The path the store is expected to use, built independently of the store so that the test
    // checks it rather than copying it.
    QString storeFile() const
    {
        return folder().path() + QStringLiteral("/SOFTWARE/Microsoft/VS/ServiceModules/") + storeName
               + QStringLiteral(".ini");
    }

    // Creates the missing parent folders first, because QFile does not. If the open fails, the
    // ASSERT only leaves this helper, and the test goes on with no file.
    void writeStoreFile(const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(storeFile()).absolutePath());
        QFile file(storeFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A missing file reads as empty bytes, which cannot equal the expected contents.
    QByteArray readStoreFile() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsStoreTest, FirstStartReadsDefaultsAndFirstWriteCreatesTheStore)
{
    const auto store = SettingsStore::Open(storeName, folder().path());
    // Open and the constructor take the same arguments; Open returns something used through ->.
    EXPECT_EQ(store->filePath(), storeFile());
    EXPECT_EQ(store->ReadInteger(QStringLiteral("ShowUpdate"), 1), 1);
    EXPECT_EQ(store->ReadInteger(QStringLiteral("LastUpdateCheckCount"), 0), 0);
    EXPECT_EQ(store->ReadText(QStringLiteral("LastUpdateCheck")), QString());
    EXPECT_EQ(store->ReadText(QStringLiteral("CurrentURL")), QString());
    // Reading with defaults alone must not create the file.
    EXPECT_FALSE(QFile::exists(storeFile()));

    store->WriteText(QStringLiteral("LastUpdateCheck"), QStringLiteral("3/14/25"));
    store->WriteInteger(QStringLiteral("LastUpdateCheckCount"), 2);
    // The exact bytes pin the format: one section, keys in the order written, and plain text with
    // no quotes or escapes.
    EXPECT_EQ(readStoreFile(), QByteArray("[Settings]\nLastUpdateCheck=3/14/25\nLastUpdateCheckCount=2\n"));

    // A second store reads from the file, so this checks what was saved rather than a copy kept in
    // memory.
    const SettingsStore reopened(storeName, folder().path());
    EXPECT_EQ(reopened.ReadText(QStringLiteral("LastUpdateCheck")), QStringLiteral("3/14/25"));
    EXPECT_EQ(reopened.ReadInteger(QStringLiteral("LastUpdateCheckCount"), 0), 2);
}

TEST_F(SettingsStoreTest, StoredValuesReadByType)
{
    struct Case {
        const char *line;     // as found in the [Settings] section
        int integer;          // ReadInteger with default 1
        bool raises;          // stored with another type than text
    };
    // Only the first three rows hold values that are not text. Among the text rows, "7x", "0x10"
    // and "99999999999" fall back to the default 1 just as "abc" does, so no partial, hexadecimal
    // or overflowing parse yields a number, while "-3" and "0" come back as written.
    const Case cases[] = {
        {"ShowUpdate=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0)", 0, true}, // a number
        {"ShowUpdate=@ByteArray(0)", 0, true},
        {"ShowUpdate=0, 1", 0, true},                               // a list
        {"ShowUpdate=abc", 1, false},
        {"ShowUpdate=", 1, false},
        {"ShowUpdate=0", 0, false},
        {"ShowUpdate=7", 7, false},
        {"ShowUpdate=-3", -3, false},
        {"ShowUpdate=7x", 1, false},
        {"ShowUpdate=0x10", 1, false},
        {"ShowUpdate=99999999999", 1, false},                       // out of range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Every case writes the same file name, so each needs a new folder for its contents to be
        // seen.
        useFreshFolder();
        writeStoreFile(QByteArray("[Settings]\n") + c.line + '\n');
        const SettingsStore store(storeName, folder().path());
        if (c.raises) {
            EXPECT_THROW(store.ReadInteger(QStringLiteral("ShowUpdate"), 1), std::runtime_error);
            EXPECT_THROW(store.ReadText(QStringLiteral("ShowUpdate")), std::runtime_error);
        } else {
            EXPECT_EQ(store.ReadInteger(QStringLiteral("ShowUpdate"), 1), c.integer);
        }
    }
}

TEST_F(SettingsStoreTest, TextComesBackAsWritten)
{
    SettingsStore store(storeName, folder().path());
    // Each text is written over the last under the same key, and each is read back before the next
    // write.
    const QString texts[] = {
        QStringLiteral("2.3, beta"),    // would read back as a list if not quoted
        QStringLiteral("@Variant(1)"),  // would read back as a typed value if not escaped
        QStringLiteral("0559C2F1A3"),
        QStringLiteral("  padded ; with = signs # and \"quotes\"  "),
        QStringLiteral("Grüße\\Ελλάδα"),
        QString(),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        store.WriteText(QStringLiteral("CurrentVersion"), text);
        // A new store with default "x" shows the value came from the file, and for the empty text
        // it shows that a stored empty value differs from a missing one.
        EXPECT_EQ(SettingsStore(storeName, folder().path()).ReadText(QStringLiteral("CurrentVersion"), QStringLiteral("x")),
                  text);
    }
}

TEST_F(SettingsStoreTest, WriteFailureRaises)
{
    SettingsStore store(storeName, folder().path());
    // A folder at the file's path makes the file impossible to write.
    ASSERT_TRUE(QDir().mkpath(storeFile())); // a folder where the settings file belongs
    EXPECT_THROW(store.WriteInteger(QStringLiteral("ShowUpdate"), 0), std::runtime_error);
    // After the failed write the key stays absent, so the default comes back.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("ShowUpdate"), 1), 1);
}

} // namespace
