/*
 * Checks the loading and lookup of language tables: lines of the form "id:text", separated by CR
 * LF, that replace the default text a caller passes in. The tests write small files into the
 * folder of a TestEnv, load them directly or through the Lang/File setting, and look ids up
 * afterwards. The loaded table and the last failure reason sit behind free functions in lang, so
 * they outlast a single call. Several tests therefore load a good table first and then show that a
 * refused load discards it.
 */
#include "lang/LangTable.h"
#include "lang/Texts.h"
#include "platform/SettingsStore.h"
#include "support/FifoWatch.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSet>
#include <QTest>

class LangTableTest : public QObject {
    Q_OBJECT

    static QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        // The file is closed, and so flushed, when the local QFile goes out of scope on return;
        // the caller can load the path at once.
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void noTableGivesDefaults()
    {
        TestEnv env;
        // No load comes before this lookup in the test, so the text handed in as the default must
        // come back.
        QCOMPARE(lang::getLangStr(69, "Language file not loaded. Using default settings."),
                 QString("Language file not loaded. Using default settings."));
        QVERIFY(!lang::loadLang()); // Lang\File unset
        QVERIFY(!lang::loadLangFile(env.folder() + "/missing.lang"));
    }

    void lookupTable()
    {
        TestEnv env;
        QVERIFY(lang::loadLangFile(writeFile(env.folder(), "a.lang", "1:One\r\n3:Three")));
        QCOMPARE(lang::getLangStr(3, "d"), QString("Three"));
        QCOMPARE(lang::getLangStr(1, "d"), QString("One"));
        // Ids 0, 2 and 4 lie beside the two loaded ones, -1 is below the valid range and 32767 is
        // the highest id a file may use. Each must fall back to the default without reading
        // outside the table.
        for (int id : {0, 2, 4, -1, 32767})
            QCOMPARE(lang::getLangStr(id, "d"), QString("d"));
    }

    void lineRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("id");
        // Because empty marks a failed load, a row cannot expect an empty text; the first row
        // expects "default" instead.
        QTest::addColumn<QString>("expected"); // empty = the load fails
        QTest::newRow("empty text gives default") << QByteArray("5:\r\n6:x") << 5 << "default";
        QTest::newRow("further colons kept") << QByteArray("5:a:b: c") << 5 << "a:b: c";
        QTest::newRow("blanks around id") << QByteArray(" 7 :seven") << 7 << "seven";
        QTest::newRow("blank text kept") << QByteArray("7: ") << 7 << " ";
        QTest::newRow("later line wins") << QByteArray("2:first\r\n2:second") << 2 << "second";
        // Only CR LF separates lines, so the LF and "2:b" stay part of text 1.
        QTest::newRow("LF alone is one line") << QByteArray("1:a\n2:b") << 1 << "a\n2:b";
        // 2.5 becomes id 2; rounding half up would store the text under 3 and the lookup of 2
        // would give the default.
        QTest::newRow("fraction rounds half to even") << QByteArray("2.5:two") << 2 << "two";
        QTest::newRow("latin-1 file") << QByteArray("1:Temp\xb0") << 1 << QString::fromUtf8("Temp°");
        QTest::newRow("utf-8 file") << QByteArray("1:Temp\xc2\xb0") << 1 << QString::fromUtf8("Temp°");
        // The last CR LF opens one more, empty line, which has no colon.
        QTest::newRow("trailing CR LF fails") << QByteArray("1:One\r\n3:Three\r\n") << 1 << "";
        QTest::newRow("no colon fails") << QByteArray("1:One\r\nTwo") << 1 << "";
        QTest::newRow("empty middle line fails") << QByteArray("1:One\r\n\r\n3:x") << 1 << "";
        QTest::newRow("id not a number fails") << QByteArray("x:One") << 1 << "";
        QTest::newRow("id above 32767 fails") << QByteArray("32768:One") << 1 << "";
        // One bad line refuses the whole file: the valid text 1 before it is not kept either.
        QTest::newRow("negative id fails") << QByteArray("1:One\r\n-1:x") << 1 << "";
        QTest::newRow("empty file fails") << QByteArray("") << 1 << "";
        // The prefix "1:" takes two bytes, so this text length brings the file exactly to the cap.
        const qsizetype text = lang::kMaxFileBytes - 2;
        QTest::newRow("at the size cap") << QByteArray("1:") + QByteArray(text, 'a') << 1 << QString(text, 'a');
        QTest::newRow("one byte past the cap fails") << QByteArray("1:") + QByteArray(text + 1, 'a') << 1 << "";
    }

    void lineRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, id);
        QFETCH(QString, expected);
        TestEnv env;
        // Most failing rows look up id 1, so a table that survived the refusal would show up as
        // "previous".
        QVERIFY(lang::loadLangFile(writeFile(env.folder(), "previous.lang", "1:previous")));
        const bool loaded = lang::loadLangFile(writeFile(env.folder(), "t.lang", bytes));
        QCOMPARE(loaded, !expected.isEmpty());
        // A failed load leaves the default texts, nothing of the previous table.
        QCOMPARE(lang::getLangStr(id, "default"), loaded ? expected : QString("default"));
        // A refusal says why, in words the user can act on.
        QCOMPARE(lang::loadFailure().isEmpty(), loaded);
    }

    // Why a file was refused, for the message that names it.
    void failureNamesTheCause_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        QTest::newRow("empty") << QByteArray() << "the file is empty";
        QTest::newRow("bad line") << QByteArray("1:One\r\nTwo") << "line 2 is not a text id, a colon and a text (lines end in CR LF)";
        QTest::newRow("trailing line end") << QByteArray("1:One\r\n") << "line 2 is not a text id, a colon and a text (lines end in CR LF)";
    }
    void failureNamesTheCause()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        TestEnv env;
        QVERIFY(!lang::loadLangFile(writeFile(env.folder(), "t.lang", bytes)));
        QTEST(lang::loadFailure(), "cause");
        // Each further refusal must replace the reason left by the one before.
        QVERIFY(!lang::loadLangFile(env.folder() + "/none.lang"));
        QCOMPARE(lang::loadFailure(), QString("there is no such file"));
        QVERIFY(!lang::loadLangFile(env.folder()));
        QCOMPARE(lang::loadFailure(), QString("it is not a regular file"));
    }

    // A device that never ends is refused after the cap, never read whole: the
    // program used to run out of memory and abort on every start.
    void endlessFileIsNotLoaded()
    {
        TestEnv env;
        QVERIFY(lang::loadLangFile(writeFile(env.folder(), "a.lang", "1:A")));
        settings::write("Lang", "File", "/dev/zero");
        QVERIFY(!lang::loadLang());
        QCOMPARE(lang::getLangStr(1, "d"), QString("d"));
    }

    // A FIFO (or any file that is not a regular file) named as the language file is refused
    // without being opened: the open would wait for a writer and hold up the start for ever.
    void fifoIsRefusedUnopened()
    {
        TestEnv env;
        QVERIFY(lang::loadLangFile(writeFile(env.folder(), "a.lang", "1:A")));
        FifoWatch fifo(env.folder());
        QVERIFY(fifo.made());
        settings::write("Lang", "File", fifo.path());
        QVERIFY(!lang::loadLang());
        // Asked after the load, this shows that nobody opened the FIFO for reading in the
        // meantime.
        QVERIFY(!fifo.readerCame());
        QCOMPARE(lang::getLangStr(1, "d"), QString("d"));
        QVERIFY(!lang::loadLangFile(env.folder())); // a folder neither
    }

    void settingNamesTheFile()
    {
        TestEnv env;
        settings::write("Lang", "File", writeFile(env.folder(), "a.lang", "1:A"));
        QVERIFY(lang::loadLang());
        settings::write("Lang", "File", env.folder() + "/gone.lang");
        QVERIFY(!lang::loadLang()); // said to use the default texts: it does
        QCOMPARE(lang::getLangStr(1, "d"), QString("d"));
    }

    // The English.lang shipped beside the program holds every built-in text unchanged.
    void shippedEnglishMatchesDefaults()
    {
        TestEnv env;
        QVERIFY(lang::loadLangFile(QStringLiteral(TORVANE_BINARY_DIR "/English.lang")));
        QSet<int> ids;
        for (const texts::Text &text : texts::all()) {
            QVERIFY2(!ids.contains(text.id), qPrintable(QString("id %1 twice").arg(text.id)));
            ids.insert(text.id);
            // The default "<missing>" makes an id absent from the file fail the comparison instead
            // of passing unnoticed.
            QCOMPARE(lang::getLangStr(text.id, "<missing>"), QString::fromUtf8(text.english));
        }
    }
};

QTEST_GUILESS_MAIN(LangTableTest)
#include "tst_langtable.moc"
