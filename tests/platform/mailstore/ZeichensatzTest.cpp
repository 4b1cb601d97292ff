/*
 * Checks how a charset name steers the reading of raw bytes, first on the two functions directly,
 * then through a contact card on disk. The table test asks whether each name counts as ANSI and
 * what text the bytes give under it. The card test writes a .vcf file and reads it back through
 * MailStore.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Zeichensatz.h"
#include "support/TestSupport.h"

namespace {

using platform::mailstore::ansiZeichensatz;
using platform::mailstore::inZeichensatz;

// The same bytes under each name a mail part or a vCard line may carry:
// 0xFC is "ü" and 0x80 "€" in ANSI; 0xA4 is "€" in ISO-8859-15.
TEST(ZeichensatzTest, NamenUndWasSieLesen) {
    const QByteArray ansi(
        "M\xFC"
        "ller \x80");
    const QString ansiText = QStringLiteral("M\u00FCller \u20AC");
    struct Fall {
        const char* name;
        QByteArray roh;
        bool ansi;
        // nullopt means the name gives no decoding at all, which differs from an empty text.
        std::optional<QString> text;
    };
    // In strict ISO-8859-1, 0x80 is a control character, so expecting "€" pins that name to the
    // windows-1252 reading. The byte-order mark literal is split because \xBFabc would parse as
    // one hex escape.
    const Fall faelle[] = {
        {"iso-8859-1", ansi, true, ansiText},
        {"ISO-8859-1", ansi, true, ansiText},
        {"windows-1252", ansi, true, ansiText},
        {"Windows-1252", ansi, true, ansiText},
        {"us-ascii", ansi, true, ansiText},
        {"US-ASCII", ansi, true, ansiText},
        {"latin1", ansi, true, ansiText},
        {" latin1 ", ansi, true, ansiText},
        {"utf-8", QByteArray("M\xC3\xBCller \xE2\x82\xAC"), false, ansiText},
        {"UTF-8",
         QByteArray("\xEF\xBB\xBF"
                    "abc"),
         false, QStringLiteral("abc")},
        {"iso-8859-15", QByteArray("\xA4"), false, QStringLiteral("\u20AC")},
        {"", ansi, false, std::nullopt},
        {"  ", ansi, false, std::nullopt},
        {"x-kein-zeichensatz", ansi, false, std::nullopt},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ansiZeichensatz(f.name), f.ansi);
        EXPECT_EQ(inZeichensatz(f.roh, f.name), f.text);
    }
}

// A vCard line reads its charset as a mail part does: one labelled US-ASCII
// whose letters are ANSI shows them.
TEST(ZeichensatzTest, VCardWieEinMailteil) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ordner = dir.filePath(QStringLiteral("Kontakte"));
    ASSERT_TRUE(QDir().mkpath(ordner));
    // The store opens on Maildir, while the card lies in the sibling folder Kontakte.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Maildir"))));
    QFile f(ordner + QStringLiteral("/a.vcf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=US-ASCII:J\xE4ger;J\xFCrgen\r\nEND:VCARD\r\n");
    // Closing flushes the card to disk before the store reads it.
    f.close();
    const QList<platform::mailstore::ContactItem> k =
        platform::mailstore::MailStore(dir.filePath(QStringLiteral("Maildir"))).Kontakte();
    // Must stop the test here, since k[0] on an empty list is invalid.
    ASSERT_EQ(k.size(), 1);
    EXPECT_EQ(k[0].LastName, QStringLiteral("J\u00E4ger"));
    EXPECT_EQ(k[0].FirstName, QStringLiteral("J\u00FCrgen"));
}

}  // namespace
