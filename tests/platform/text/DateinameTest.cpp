/*
 * Checks how foreign file names, for example of attachments, become plain names for one folder.
 * sichererDateiname cleans a name, istSichererDateiname tells whether it is clean already, and
 * eindeutigerDateiname adds a number when a callback reports the name as taken.
 */
#include <QSet>

#include <gtest/gtest.h>

#include "platform/text/Dateiname.h"

using namespace platform::text;

TEST(Dateiname, FremdeNamenWerdenZuEinfachenNamen) {
    struct Fall {
        QString name;
        QString erwartet;
    };
    // Only the part after the last slash, backslash or drive colon counts; if nothing usable is
    // left, the fallback name steps in. Device names are compared up to the first dot, so
    // lpt1.tar.gz gets an underscore and console.txt does not.
    const Fall faelle[] = {
        {QStringLiteral("rechnung.pdf"), QStringLiteral("rechnung.pdf")},
        {QStringLiteral("Prüfbericht Ä.txt"), QStringLiteral("Prüfbericht Ä.txt")},
        {QStringLiteral("../../x.sh"), QStringLiteral("x.sh")},
        {QStringLiteral("..\\..\\evil.txt"), QStringLiteral("evil.txt")},
        {QStringLiteral("C:\\Windows\\a.dll"), QStringLiteral("a.dll")},
        {QStringLiteral("C:x.txt"), QStringLiteral("x.txt")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("sub/"), QStringLiteral("Anhang")},
        {QStringLiteral(".."), QStringLiteral("Anhang")},
        {QStringLiteral("."), QStringLiteral("Anhang")},
        {QString(), QStringLiteral("Anhang")},
        {QStringLiteral("  "), QStringLiteral("Anhang")},
        {QStringLiteral("a\x01\tb\r\n.txt"), QStringLiteral("ab.txt")},
        {QStringLiteral("wer?was*<>|\".txt"), QStringLiteral("wer_was_____.txt")},
        {QStringLiteral("ende. . "), QStringLiteral("ende")},
        {QStringLiteral("con"), QStringLiteral("_con")},
        {QStringLiteral("NUL.txt"), QStringLiteral("_NUL.txt")},
        {QStringLiteral("lpt1.tar.gz"), QStringLiteral("_lpt1.tar.gz")},
        {QStringLiteral("console.txt"), QStringLiteral("console.txt")},
        {QStringLiteral(".profile"), QStringLiteral(".profile")},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(sichererDateiname(f.name), f.erwartet) << f.name.toStdString();
        EXPECT_TRUE(istSichererDateiname(sichererDateiname(f.name))) << f.name.toStdString();
        // Checker and cleaner must agree: a name passes exactly when cleaning leaves it as it is.
        EXPECT_EQ(istSichererDateiname(f.name), f.name == f.erwartet) << f.name.toStdString();
    }
    EXPECT_EQ(sichererDateiname(QStringLiteral("../"), QStringLiteral("Mail")), QStringLiteral("Mail"));
}

TEST(Dateiname, LangeNamenBehaltenIhreEndung) {
    const QString lang = QString(300, QChar(0x00FC)) + QStringLiteral(".pdf");  // 2 bytes each
    // 300 letters of 2 bytes plus the ending make 604 bytes. Of the 255 allowed, 4 go to ".pdf",
    // which leaves room for 125 letters; the test asks for at least 100.
    const QString s = sichererDateiname(lang);
    EXPECT_LE(s.toUtf8().size(), 255);
    EXPECT_TRUE(s.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(s.startsWith(QString(100, QChar(0x00FC))));
    // A surrogate pair is never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100);
    // Each emoji takes 4 bytes in UTF-8 and two QChars, and 255 is not a multiple of 4. A cut
    // inside a pair would leave a high surrogate at the end.
    EXPECT_FALSE(sichererDateiname(emoji).back().isHighSurrogate());
    EXPECT_LE(sichererDateiname(emoji).toUtf8().size(), 255);
}

TEST(Dateiname, EindeutigeNamenZaehlenHoch) {
    QSet<QString> belegt{QStringLiteral("a.txt"), QStringLiteral("a (2).txt"), QStringLiteral("b")};
    // Captured by reference, so the name inserted further down is seen too.
    const auto vergeben = [&](const QString& n) { return belegt.contains(n); };
    EXPECT_EQ(eindeutigerDateiname(QStringLiteral("neu.txt"), vergeben), QStringLiteral("neu.txt"));
    EXPECT_EQ(eindeutigerDateiname(QStringLiteral("a.txt"), vergeben), QStringLiteral("a (3).txt"));
    EXPECT_EQ(eindeutigerDateiname(QStringLiteral("b"), vergeben), QStringLiteral("b (2)"));
    belegt.insert(QStringLiteral(".profile"));
    // A leading dot does not start an ending, so the number goes behind the whole name.
    EXPECT_EQ(eindeutigerDateiname(QStringLiteral(".profile"), vergeben), QStringLiteral(".profile (2)"));
}
