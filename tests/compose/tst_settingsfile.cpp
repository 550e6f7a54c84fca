/*
 * Tests SettingsFile against real files named lumo.ini, in a fresh temporary folder for each test.
 * The tests write raw bytes with writeRaw, open a SettingsFile on the path, and then compare what
 * it reads or the exact bytes it leaves, fetched with readRaw. The expectations are these: values
 * live in an [Option] section in GBK with CRLF line ends, and keys match in any case. A write
 * changes one line and keeps every other byte. The file is read again only after it changes on
 * disk. Oversized files, pipes and unwritable paths are refused without being altered. The last
 * tests cover the text form of font styles and the four keys of a font setting.
 */
#include "compose/settingsfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Lets FontStyles serve as a QTest data column in the font style tests.
Q_DECLARE_METATYPE(FontStyles)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void testMissingFileGivesEveryDefaultAndCreatesNothing();
    void testFirstWriteCreatesFileWithSectionHeaderAndKeyLine();
    void testChineseTextIsStoredAsGbkWithCrLfAndReadsBack();
    void testCharactersGbkCannotHoldAreWrittenAsQuestionMarks();
    void testLineBreaksInTextAreWrittenAsBlanks();
    void testTextWithBlanksAtItsEndsReadsBackUnchanged();

    void testReadInteger_data();
    void testReadInteger();
    void testReadBool_data();
    void testReadBool();
    void testEmptyValueGivesIntegerDefaultButEmptyText();

    void testKeyCaseIsIgnored_data();
    void testKeyCaseIsIgnored();
    void testLongValueIsCutAt2047BytesOnACharacterBoundary_data();
    void testLongValueIsCutAt2047BytesOnACharacterBoundary();

    void testReadFromHandEditedFile_data();
    void testReadFromHandEditedFile();
    void testWriteKeepsEveryOtherLineByteForByte();
    void testWriteAddsMissingSectionAtEndOfFile();
    void testWriteToRepeatedKeyChangesOnlyTheFirst();

    void testBytesOfTheCodePage_data();
    void testBytesOfTheCodePage();

    void testChangeByAnotherWriterIsSeenAtTheNextLookup_data();
    void testChangeByAnotherWriterIsSeenAtTheNextLookup();
    void testUnchangedFileIsReadOnceForAllLookups();
    void testFileAboveTheSizeLimitIsRefusedAndKept_data();
    void testFileAboveTheSizeLimitIsRefusedAndKept();
    void testPipeIsNeitherReadNorReplaced();
    void testWriteThroughALinkKeepsTheLink();

    void testWriteFailureNamesTheFullPathAndChangesNothing_data();
    void testWriteFailureNamesTheFullPathAndChangesNothing();
    void testRelativePathStaysWhereItWasOpened();

    void testFontStyleToText_data();
    void testFontStyleToText();
    void testTextToFontStyle_data();
    void testTextToFontStyle();
    void testFontSettingIsWrittenAsFourKeysInOrderAndReadsBack();
    void testAbsentFontSettingGivesTheDefaults();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("lumo.ini")); }
    void writeRaw(const QByteArray &bytes) const;
    // Dates the file an hour back, as one saved earlier and not touched since.
    void settle() const;
    QByteArray readRaw() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsFile::init()
{
    // A new folder for each test, so no file carries over; replacing the pointer removes the
    // previous folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Replaces the file with exactly these bytes. QVERIFY in a helper returns only from the helper, so
// a failure is reported but the test goes on.
void TestSettingsFile::writeRaw(const QByteArray &bytes) const
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a missing file reads as no bytes.
QByteArray TestSettingsFile::readRaw() const
{
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestSettingsFile::testMissingFileGivesEveryDefaultAndCreatesNothing()
{
    // Every read on a missing file returns the default it was given, and reading must not create
    // the file.
    const SettingsFile ini(iniPath());
    QCOMPARE(ini.readString(QStringLiteral("sjmc"), QStringLiteral("青禾组卷")),
             QStringLiteral("青禾组卷"));
    QCOMPARE(ini.readInteger(QStringLiteral("random_t0"), 10), 10);
    QCOMPARE(ini.readBool(QStringLiteral("bracket"), true), true);
    QCOMPARE(ini.readBool(QStringLiteral("bracket"), false), false);
    QVERIFY(!QFile::exists(iniPath()));
}

void TestSettingsFile::testFirstWriteCreatesFileWithSectionHeaderAndKeyLine()
{
    SettingsFile ini(iniPath());
    QString error;
    QVERIFY(ini.writeInteger(QStringLiteral("wdt_lineCnt"), -5, &error));
    QVERIFY(error.isEmpty());
    // The first write creates the section header and the key line, both ending in CRLF.
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nwdt_lineCnt=-5\r\n"));

    // Later keys are appended after the last key of the section in write order, with bools stored
    // as 1 and 0.
    QVERIFY(ini.writeBool(QStringLiteral("bracket"), true));
    QVERIFY(ini.writeBool(QStringLiteral("EveryLine"), false));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nwdt_lineCnt=-5\r\nbracket=1\r\nEveryLine=0\r\n"));
    QCOMPARE(ini.readInteger(QStringLiteral("wdt_lineCnt"), 5), -5);
    QCOMPARE(ini.readBool(QStringLiteral("bracket"), false), true);
    QCOMPARE(ini.readBool(QStringLiteral("EveryLine"), true), false);
}

void TestSettingsFile::testChineseTextIsStoredAsGbkWithCrLfAndReadsBack()
{
    SettingsFile ini(iniPath());
    const QString title = QStringLiteral("青禾组卷 期末考试");
    QVERIFY(ini.writeString(QStringLiteral("sjmc"), title));
    // The GBK bytes as iconv gives them.
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nsjmc=") +
                            QByteArray::fromHex("c7e0baccd7e9beed20c6dac4a9bfbccad4") + "\r\n");
    // Reading decodes the stored GBK bytes back to the same text.
    QCOMPARE(ini.readString(QStringLiteral("sjmc"), QString()), title);
}

void TestSettingsFile::testCharactersGbkCannotHoldAreWrittenAsQuestionMarks()
{
    SettingsFile ini(iniPath());
    // A character outside GBK becomes one ?, which then reads back as a literal ?; the other
    // characters keep their GBK bytes.
    QVERIFY(ini.writeString(QStringLiteral("sjmc"), QStringLiteral("A😀B中")));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nsjmc=A?B\xd6\xd0\r\n"));
    QCOMPARE(ini.readString(QStringLiteral("sjmc"), QString()), QStringLiteral("A?B中"));
}

void TestSettingsFile::testLineBreaksInTextAreWrittenAsBlanks()
{
    SettingsFile ini(iniPath());
    // The CR and LF each become a blank, so "a\r\n" gives two blanks. The text cannot start a new
    // key line, and random_t0 keeps its default of 10.
    QVERIFY(ini.writeString(QStringLiteral("sjmc"), QStringLiteral("a\r\nrandom_t0=99\nb")));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nsjmc=a  random_t0=99 b\r\n"));
    QCOMPARE(ini.readInteger(QStringLiteral("random_t0"), 10), 10);
}

void TestSettingsFile::testTextWithBlanksAtItsEndsReadsBackUnchanged()
{
    SettingsFile ini(iniPath());
    // Leading and trailing blanks of a value are kept both when writing and when reading.
    const QString info = QStringLiteral("  姓名___________            成绩_____________  ");
    QVERIFY(ini.writeString(QStringLiteral("ksxx"), info));
    QCOMPARE(ini.readString(QStringLiteral("ksxx"), QString()), info);
}

void TestSettingsFile::testReadInteger_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");

    // Any value that is not a whole int in range gives this default.
    const int def = 42;
    QTest::newRow("decimal") << QByteArray("7") << 7;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("minus sign") << QByteArray("-7") << -7;
    QTest::newRow("leading blank") << QByteArray(" 7") << 7;
    QTest::newRow("leading blanks and sign") << QByteArray("  \t-7") << -7;
    // Hex needs a 0x or 0X prefix at the very start of the value, or a $ after optional blanks and
    // a sign: -$1A gives -26.
    QTest::newRow("0x") << QByteArray("0x1A") << 26;
    QTest::newRow("0X lower digits") << QByteArray("0X1a") << 26;
    QTest::newRow("dollar") << QByteArray("$1A") << 26;
    QTest::newRow("minus dollar") << QByteArray("-$1A") << -26;
    QTest::newRow("blank then dollar") << QByteArray(" $ff") << 255;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // int(-2147483647 - 1) spells the int minimum without the literal 2147483648, which does not
    // fit an int.
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("hex int max") << QByteArray("0x7FFFFFFF") << 2147483647;
    // -$80000000 is the int minimum and is in range, although $80000000 alone would not be.
    QTest::newRow("hex int min") << QByteArray("-$80000000") << int(-2147483647 - 1);
    QTest::newRow("white colour") << QByteArray("16777215") << 16777215;

    QTest::newRow("empty") << QByteArray() << def;
    QTest::newRow("letters") << QByteArray("abc") << def;
    QTest::newRow("digits then letters") << QByteArray("7abc") << def;
    // Trailing blanks are allowed; blanks inside the number or between the sign and the digits are
    // not.
    QTest::newRow("trailing blank") << QByteArray("7 ") << 7;
    QTest::newRow("blanks around") << QByteArray(" -7 \t") << -7;
    QTest::newRow("0x then blank") << QByteArray("0x1A ") << 26;
    QTest::newRow("blanks only") << QByteArray(" \t ") << def;
    QTest::newRow("blank inside") << QByteArray("1 0") << def;
    QTest::newRow("blank after sign") << QByteArray("- 7") << def;
    QTest::newRow("two signs") << QByteArray("--7") << def;
    QTest::newRow("grouping") << QByteArray("1,000") << def;
    QTest::newRow("fraction") << QByteArray("1.5") << def;
    QTest::newRow("0x alone") << QByteArray("0x") << def;
    QTest::newRow("dollar alone") << QByteArray("$") << def;
    QTest::newRow("sign after 0x") << QByteArray("0x-1") << def;
    QTest::newRow("blank before 0x") << QByteArray(" 0x1A") << def;
    QTest::newRow("sign before 0x") << QByteArray("-0x1A") << def;
    QTest::newRow("hex digit in decimal") << QByteArray("1A") << def;
    QTest::newRow("above int max") << QByteArray("2147483648") << def;
    QTest::newRow("below int min") << QByteArray("-2147483649") << def;
    QTest::newRow("hex above int max") << QByteArray("0x80000000") << def;
    // $FFFFFFFF is 4294967295, above the int maximum, and is not taken as the bit pattern of -1.
    QTest::newRow("hex all ones is not -1") << QByteArray("$FFFFFFFF") << def;
    QTest::newRow("twenty digits") << QByteArray("99999999999999999999") << def;
    // The GBK bytes of a full-width digit do not count as a digit.
    QTest::newRow("full-width digit") << QByteArray("\xa3\xb7") << def;
}

void TestSettingsFile::testReadInteger()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    // Each row is stored as f0 in an otherwise minimal file and read with default 42.
    writeRaw("[Option]\r\nf0=" + stored + "\r\n");
    QCOMPARE(SettingsFile(iniPath()).readInteger(QStringLiteral("f0"), 42), expected);
}

void TestSettingsFile::testReadBool_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Any integer other than 0 is true, e.g. 2 and -1. Text that is not an integer gives the
    // default, even yes or true.
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("2 is true") << QByteArray("2") << false << true;
    QTest::newRow("-1 is true") << QByteArray("-1") << false << true;
    QTest::newRow("letters, default true") << QByteArray("yes") << true << true;
    QTest::newRow("letters, default false") << QByteArray("true") << false << false;
    QTest::newRow("empty, default true") << QByteArray() << true << true;
}

void TestSettingsFile::testReadBool()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    writeRaw("[Option]\r\nEveryLine=" + stored + "\r\n");
    QCOMPARE(SettingsFile(iniPath()).readBool(QStringLiteral("EveryLine"), defaultValue), expected);
}

void TestSettingsFile::testEmptyValueGivesIntegerDefaultButEmptyText()
{
    // An empty integer gives its default, but an empty text is a value: an empty, non-null string
    // instead of the default.
    writeRaw("[Option]\r\nrandom_t0=\r\nsjmc=\r\n");
    const SettingsFile ini(iniPath());
    QCOMPARE(ini.readInteger(QStringLiteral("random_t0"), 10), 10);
    QCOMPARE(ini.readString(QStringLiteral("sjmc"), QStringLiteral("青禾组卷")), QString());
    QVERIFY(!ini.readString(QStringLiteral("sjmc"), QStringLiteral("青禾组卷")).isNull());
}

void TestSettingsFile::testKeyCaseIsIgnored_data()
{
    QTest::addColumn<QString>("writtenKey");
    QTest::addColumn<QString>("readKey");

    // Both rows use two spellings of one key that differ only in case.
    QTest::newRow("dialog writes, compose reads")
        << QStringLiteral("fTmlx_FontSize") << QStringLiteral("ftmlx_fontSize");
    QTest::newRow("compose spelling written, dialog reads")
        << QStringLiteral("ftmlx_fontSize") << QStringLiteral("fTmlx_FontSize");
}

void TestSettingsFile::testKeyCaseIsIgnored()
{
    QFETCH(QString, writtenKey);
    QFETCH(QString, readKey);
    SettingsFile ini(iniPath());
    QVERIFY(ini.writeInteger(writtenKey, 14));
    QCOMPARE(ini.readInteger(readKey, 12), 14);

    // Writing under the other spelling replaces the line instead of adding a second one.
    QVERIFY(ini.writeInteger(readKey, 20));
    QCOMPARE(ini.readInteger(writtenKey, 12), 20);
    // The file holds one line, now under the later spelling readKey, so the key part of the line
    // is replaced as well.
    QCOMPARE(readRaw(), "[Option]\r\n" + readKey.toLatin1() + "=20\r\n");
}

void TestSettingsFile::testLongValueIsCutAt2047BytesOnACharacterBoundary_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("storedBytes");

    const QString ascii = QString(3000, u'a');
    // 3000 single bytes are stored whole and read back as the first 2047.
    QTest::newRow("3000 single bytes") << ascii << ascii.left(2047) << 3000;
    // 2047 is odd: the character that would straddle it is dropped whole.
    const QString chinese = QString(1500, u'中');
    // At two bytes per character, 1023 characters make 2046 bytes; the 1024th would end at byte
    // 2048, past the 2047 limit.
    QTest::newRow("1500 double bytes") << chinese << chinese.left(1023) << 3000;
    // With one leading single byte, 1 + 2 × 1023 = 2047 bytes fit exactly.
    QTest::newRow("one single byte, then double bytes")
        << u'a' + chinese << u'a' + chinese.left(1023) << 3001;
    // A value of exactly 2047 bytes is kept whole.
    QTest::newRow("exactly 2047 bytes") << ascii.left(2047) << ascii.left(2047) << 2047;
}

void TestSettingsFile::testLongValueIsCutAt2047BytesOnACharacterBoundary()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(int, storedBytes);
    SettingsFile ini(iniPath());
    QVERIFY(ini.writeString(QStringLiteral("sjmc"), value));
    // Written whole; only the reading is cut.
    QCOMPARE(readRaw().size(), qsizetype(sizeof("[Option]\r\nsjmc=\r\n") - 1 + storedBytes));
    QCOMPARE(ini.readString(QStringLiteral("sjmc"), QString()), expected);
}

void TestSettingsFile::testReadFromHandEditedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QString absent = QStringLiteral("<absent>");
    // Each row is one hand-edited file; <absent> means the default came back because no sjmc was
    // found in [Option].
    QTest::newRow("LF line ends") << QByteArray("[Option]\nx=1\nsjmc=t\n") << QStringLiteral("t");
    QTest::newRow("no line end at the end")
        << QByteArray("[Option]\r\nsjmc=t") << QStringLiteral("t");
    QTest::newRow("blanks around key")
        << QByteArray("[Option]\r\n  sjmc\t=t\r\n") << QStringLiteral("t");
    // Only the key is trimmed; everything after the first = is the value as stored.
    QTest::newRow("blanks after = are part of the value")
        << QByteArray("[Option]\r\nsjmc= t \r\n") << QStringLiteral(" t ");
    QTest::newRow("= inside the value")
        << QByteArray("[Option]\r\nsjmc=a=b\r\n") << QStringLiteral("a=b");
    QTest::newRow("section in other case, blanks inside brackets")
        << QByteArray("[ OPTION ]\r\nsjmc=t\r\n") << QStringLiteral("t");
    // Lines starting with ; or # are comments, even before the section, and blank lines and lines
    // without = are skipped.
    QTest::newRow("comments, blank lines, lines without =")
        << QByteArray("; sjmc=c\r\n[Option]\r\n;sjmc=c\r\n# note\r\n\r\njunk line\r\nsjmc=t\r\n")
        << QStringLiteral("t");
    // Keys match in any case, and of two matching lines the first wins.
    QTest::newRow("repeated key: first wins")
        << QByteArray("[Option]\r\nsjmc=1\r\nSJMC=2\r\n") << QStringLiteral("1");
    QTest::newRow("key of another section")
        << QByteArray("[Other]\r\nsjmc=o\r\n[Option]\r\nx=1\r\n[Next]\r\nsjmc=n\r\n") << absent;
    QTest::newRow("key before any section") << QByteArray("sjmc=o\r\n[Option]\r\n") << absent;
    // A second section whose name matches in a different case is ignored, so sjmc under it stays
    // absent.
    QTest::newRow("only the first section of the name counts")
        << QByteArray("[Option]\r\nx=1\r\n[option]\r\nsjmc=2\r\n") << absent;
    QTest::newRow("invalid GBK before the key")
        << QByteArray("\xff\xfe\x81\r\n[Option]\r\nbad=\x81\x20\xff\x80\x81\r\nsjmc=t\r\n")
        << QStringLiteral("t");
    QTest::newRow("no section at all") << QByteArray("sjmc=t\r\n") << absent;
    QTest::newRow("empty file") << QByteArray() << absent;
    // The explicit length of 22 keeps the two NUL bytes, which a plain C string would end at.
    QTest::newRow("NUL bytes") << QByteArray("[Option]\r\n\0\0\r\nsjmc=t\r\n", 22)
                               << QStringLiteral("t");
}

void TestSettingsFile::testReadFromHandEditedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    writeRaw(content);
    QCOMPARE(SettingsFile(iniPath()).readString(QStringLiteral("sjmc"), QStringLiteral("<absent>")),
             expected);
}

void TestSettingsFile::testWriteKeepsEveryOtherLineByteForByte()
{
    // Mixes LF and CRLF lines, bytes that are not valid GBK, a comment that looks like a key, and
    // a last line without a line end.
    const QByteArray before = "; written by hand\r\n"
                              "[Other]\r\n"
                              "sjmc=other\r\n"
                              "[Option]\n"
                              "OldKey=\xff\x81 kept\r\n"
                              "sjmc=old\n"
                              "; comment=1\r\n"
                              "no equals sign\r\n"
                              "\r\n"
                              "[Later]\r\n"
                              "z=1";
    writeRaw(before);
    SettingsFile ini(iniPath());
    // Replacing sjmc keeps its LF line end and takes the new spelling SJMC.
    QVERIFY(ini.writeString(QStringLiteral("SJMC"), QStringLiteral("中")));
    // A new key goes after the last non-blank line of the section, before the blank line ahead of
    // [Later], and ends in CRLF.
    QVERIFY(ini.writeInteger(QStringLiteral("f0"), 2));
    QCOMPARE(readRaw(), QByteArray("; written by hand\r\n"
                                   "[Other]\r\n"
                                   "sjmc=other\r\n"
                                   "[Option]\n"
                                   "OldKey=\xff\x81 kept\r\n"
                                   "SJMC=\xd6\xd0\n"
                                   "; comment=1\r\n"
                                   "no equals sign\r\n"
                                   "f0=2\r\n"
                                   "\r\n"
                                   "[Later]\r\n"
                                   "z=1"));
    // The invalid bytes before " kept" survive the rewrite, so the value still ends with " kept".
    QCOMPARE(ini.readString(QStringLiteral("OldKey"), QString()).right(5), QStringLiteral(" kept"));
}

void TestSettingsFile::testWriteAddsMissingSectionAtEndOfFile()
{
    // There is no [Option] section, so one is appended after the last line, which first gets its
    // missing CRLF.
    writeRaw("[Other]\r\na=1");
    SettingsFile ini(iniPath());
    QVERIFY(ini.writeInteger(QStringLiteral("f1"), 3));
    QCOMPARE(readRaw(), QByteArray("[Other]\r\na=1\r\n[Option]\r\nf1=3\r\n"));

    // A section that is the last line, without a line end, gets its key on a line of its own.
    writeRaw("[Option]");
    QVERIFY(ini.writeInteger(QStringLiteral("f1"), 4));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nf1=4\r\n"));
}

void TestSettingsFile::testWriteToRepeatedKeyChangesOnlyTheFirst()
{
    // Of two lines with the same key in different case, only the first is rewritten, and reads
    // keep returning the first.
    writeRaw("[Option]\r\nf0=1\r\nF0=2\r\n");
    SettingsFile ini(iniPath());
    QVERIFY(ini.writeInteger(QStringLiteral("f0"), 3));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nf0=3\r\nF0=2\r\n"));
    QCOMPARE(ini.readInteger(QStringLiteral("F0"), 0), 3);
}

void TestSettingsFile::testBytesOfTheCodePage_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rewritten");

    // Code page 936 has a character for these: a read and a write keep the bytes.
    QTest::newRow("0xFF, private use") << QByteArray("a\xff"
                                                     "b")
                                       << u"a\uf8f5b"_s
                                       << QByteArray("a\xff"
                                                     "b");
    // 0x80 is a single-byte character in code page 936 and survives a read and a write unchanged.
    QTest::newRow("0x80, euro sign") << QByteArray("\x80") << u"€"_s << QByteArray("\x80");
    // No character: read as U+FFFD, written back as a character GBK cannot hold.
    QTest::newRow("lead byte without trail byte")
        << QByteArray("\x81 x") << u"\ufffd x"_s << QByteArray("? x");
    // A lead byte at the end has no trail byte. It reads as U+FFFD, which GBK cannot hold, so it
    // is written back as ?.
    QTest::newRow("lead byte at the end")
        << QByteArray("ab\x81") << u"ab\ufffd"_s << QByteArray("ab?");
}

void TestSettingsFile::testBytesOfTheCodePage()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(QByteArray, rewritten);
    // Reads the stored value, then writes the same text back; the file must then hold the
    // rewritten bytes.
    writeRaw("[Option]\r\nsjmc=" + stored + "\r\n");
    SettingsFile ini(iniPath());
    QCOMPARE(ini.readString(u"sjmc"_s, QString()), text);
    QVERIFY(ini.writeString(u"sjmc"_s, text));
    QCOMPARE(readRaw(), "[Option]\r\nsjmc=" + rewritten + "\r\n");
}

// Opens the file for ReadWrite because setting its time needs an open file. An hour back means a
// later same-size rewrite still carries a newer time.
void TestSettingsFile::settle() const
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
}

void TestSettingsFile::testChangeByAnotherWriterIsSeenAtTheNextLookup_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("afterWrite"); // empty: the write must fail

    // The same size as before, so only the modification time, moved back by settle, tells that the
    // file changed.
    QTest::newRow("rewritten in place, same size")
        << QByteArray("[Option]\r\nsjmc=new\r\nf0=1\r\n") << u"new"_s
        << QByteArray("[Option]\r\nsjmc=new\r\nf0=2\r\n");
    // save and delete are markers handled below and not file contents. With save, a second
    // SettingsFile writes the file.
    QTest::newRow("saved by another program")
        << QByteArray("save") << u"new"_s << QByteArray("[Option]\r\nsjmc=new\r\nf0=2\r\n");
    QTest::newRow("deleted") << QByteArray("delete") << u"<absent>"_s
                             << QByteArray("[Option]\r\nf0=2\r\n");
    // Grown past MaxFileSize, the file is refused: reads give the default, and the write fails and
    // leaves the bytes as they are.
    QTest::newRow("grown past the limit")
        << QByteArray("[Option]\r\nsjmc=new\r\n;" + QByteArray(SettingsFile::MaxFileSize, 'x'))
        << u"<absent>"_s << QByteArray();
}

void TestSettingsFile::testChangeByAnotherWriterIsSeenAtTheNextLookup()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, title);
    QFETCH(QByteArray, afterWrite);
    writeRaw("[Option]\r\nsjmc=old\r\nf0=1\r\n");
    settle(); // the time alone tells a change
    SettingsFile ini(iniPath());
    QCOMPARE(ini.readString(u"sjmc"_s, u"<absent>"_s), u"old"_s);

    // Makes the change behind the back of ini, which has already read the file once.
    if (change == "save")
        QVERIFY(SettingsFile(iniPath()).writeString(u"sjmc"_s, u"new"_s));
    else if (change == "delete")
        QVERIFY(QFile::remove(iniPath()));
    else
        writeRaw(change);
    QCOMPARE(ini.readString(u"sjmc"_s, u"<absent>"_s), title);

    // A write starts from the file as the other writer left it.
    const QByteArray before = readRaw();
    // The write succeeds exactly when a result is expected. After a deletion it recreates the file
    // with only f0.
    QCOMPARE(ini.writeInteger(u"f0"_s, 2), !afterWrite.isEmpty());
    QCOMPARE(readRaw(), afterWrite.isEmpty() ? before : afterWrite);
}

namespace {

// Bytes this process has read from files so far.
qint64 bytesRead()
{
    // Reads the Linux per-process counters; -1 when they cannot be read, which the caller turns
    // into a failure.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The rchar line counts every byte this process has passed through read calls; the number
    // follows the label.
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

void TestSettingsFile::testUnchangedFileIsReadOnceForAllLookups()
{
    // About 500000 bytes of another section come before [Option], so a second read of the file
    // would show clearly in the byte count.
    QByteArray content = "[Notes]\r\n";
    while (content.size() < 500000)
        content += "note=kept by hand, read by no one\r\n";
    content += "[Option]\r\nsjmc=t\r\nf0=3\r\n";
    writeRaw(content);
    settle();
    const auto lookUpEveryKey = [](const SettingsFile &ini) {
        for (int i = 0; i < 50; ++i) {
            // QCOMPARE inside the lambda returns only from the lambda, so a mismatch is logged and
            // the calling test goes on.
            QCOMPARE(ini.readString(u"sjmc"_s, QString()), u"t"_s);
            QCOMPARE(ini.readInteger(u"f0"_s, 0), 3);
        }
    };

    SettingsFile ini(iniPath());
    const qint64 start = bytesRead();
    QVERIFY(start >= 0);
    lookUpEveryKey(ini);
    const qint64 afterLookups = bytesRead();
    // 100 lookups must read the file at least once and less than twice its size.
    QVERIFY2(afterLookups - start >= content.size() && afterLookups - start < 2 * content.size(),
             qPrintable(QString::number(afterLookups - start)));

    // What it wrote itself it does not read again either.
    QVERIFY(ini.writeInteger(u"f0"_s, 3));
    const qint64 afterWrite = bytesRead();
    lookUpEveryKey(ini);
    // After its own write, the 100 lookups that follow read less than one file size.
    QVERIFY2(bytesRead() - afterWrite < content.size(),
             qPrintable(QString::number(bytesRead() - afterWrite)));
}

void TestSettingsFile::testFileAboveTheSizeLimitIsRefusedAndKept_data()
{
    QTest::addColumn<qint64>("size");
    // A file of exactly MaxFileSize is still read; one byte more is refused.
    QTest::newRow("at the limit") << SettingsFile::MaxFileSize;
    QTest::newRow("one byte over") << SettingsFile::MaxFileSize + 1;
}

void TestSettingsFile::testFileAboveTheSizeLimitIsRefusedAndKept()
{
    QFETCH(qint64, size);
    QByteArray content = "[Option]\r\nsjmc=t\r\n[Notes]\r\n";
    // Pads with ; so that the file totals exactly size bytes.
    content += QByteArray(size - content.size(), ';');
    writeRaw(content);
    SettingsFile ini(iniPath());
    QString error;
    const bool usable = size <= SettingsFile::MaxFileSize;
    QCOMPARE(ini.isUsable(&error), usable);
    QCOMPARE(ini.readString(u"sjmc"_s, u"<absent>"_s), usable ? u"t"_s : u"<absent>"_s);
    if (usable) {
        QVERIFY(error.isEmpty());
        return;
    }
    const QString expected =
        u"设置文件 "_s + iniPath() + u" 过大（1048577 字节），超过 1 MB 的上限，未读取"_s;
    QCOMPARE(error, expected);
    QVERIFY(!ini.writeString(u"sjmc"_s, u"u"_s, &error));
    QCOMPARE(error, expected);
    // The refused file keeps every byte.
    QCOMPARE(readRaw(), content);
}

void TestSettingsFile::testPipeIsNeitherReadNorReplaced()
{
    // Opening a pipe would wait for a writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    SettingsFile ini(iniPath());
    // The read falls back to the default, and the write fails with the usual message.
    QCOMPARE(ini.readInteger(u"f0"_s, 7), 7);
    QString error;
    QVERIFY(!ini.writeInteger(u"f0"_s, 2, &error));
    QCOMPARE(error, u"Unable to write to "_s + iniPath());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &info), 0);
    // The path is still a pipe afterwards, so the write did not replace it with a regular file.
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestSettingsFile::testWriteThroughALinkKeepsTheLink()
{
    // One settings file shared by several working folders.
    QVERIFY(QDir(m_dir->path()).mkdir(u"shared"_s));
    // The link target is relative, so it resolves from the link's folder into shared/.
    QVERIFY(QFile::link(u"shared/lumo.ini"_s, iniPath()));
    SettingsFile ini(iniPath());
    QVERIFY(ini.writeInteger(u"f0"_s, 2));
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QFile shared(m_dir->filePath(u"shared/lumo.ini"_s));
    QVERIFY(shared.open(QIODevice::ReadOnly));
    QCOMPARE(shared.readAll(), QByteArray("[Option]\r\nf0=2\r\n"));
    // Only lumo.ini is in shared, counting hidden files, so the write left nothing else beside the
    // target.
    QCOMPARE(QDir(m_dir->filePath(u"shared"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"lumo.ini"_s});
}

void TestSettingsFile::testWriteFailureNamesTheFullPathAndChangesNothing_data()
{
    QTest::addColumn<QString>("relativePath");

    // Tests run as root, for whom permissions do not stop a write.
    QTest::newRow("parent is a regular file") << QStringLiteral("file/lumo.ini");
    QTest::newRow("missing directory") << QStringLiteral("missing/lumo.ini");
    QTest::newRow("path is a directory") << QStringLiteral("dir");
}

void TestSettingsFile::testWriteFailureNamesTheFullPathAndChangesNothing()
{
    QFETCH(QString, relativePath);
    writeRaw("[Option]\r\nf0=1\r\n");
    // file is a regular file that serves as a parent folder in the first row; dir is a folder
    // standing at the path in the third.
    QVERIFY(QFile::copy(iniPath(), m_dir->filePath(QStringLiteral("file"))));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));
    const QString path = m_dir->filePath(relativePath);

    SettingsFile ini(path);
    QString error;
    QVERIFY(!ini.writeInteger(QStringLiteral("f0"), 2, &error));
    // The message carries the full path as given, in all three cases.
    QCOMPARE(error, QStringLiteral("Unable to write to ") + path);
    QVERIFY(!ini.writeInteger(QStringLiteral("f0"), 2)); // no place for the message: no crash
    QCOMPARE(ini.readInteger(QStringLiteral("f0"), 7), 7);
    // Nothing new appears in the folder, and the existing entries keep their contents.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({QStringLiteral("dir"), QStringLiteral("file"), QStringLiteral("lumo.ini")}));
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("dir"))).isEmpty());
    QFile file(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Option]\r\nf0=1\r\n"));
}

void TestSettingsFile::testRelativePathStaysWhereItWasOpened()
{
    const QString start = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    SettingsFile ini(QStringLiteral("lumo.ini"));
    // The path is fixed when the object is made, so the write lands in the temporary folder even
    // after the current folder changes.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    const bool written = ini.writeInteger(QStringLiteral("f2"), 5);
    // Restores the starting folder before any check, so a failed write cannot leave later tests
    // running in the temp folder.
    QVERIFY(QDir::setCurrent(start));

    QVERIFY(written);
    QCOMPARE(ini.path(), iniPath());
    QCOMPARE(readRaw(), QByteArray("[Option]\r\nf2=5\r\n"));
}

void TestSettingsFile::testFontStyleToText_data()
{
    QTest::addColumn<FontStyles>("style");
    QTest::addColumn<QString>("text");

    // Words come out in the fixed order Bold, Italic, Underline, StrikeOut, whatever the flag
    // order, comma-separated inside brackets; no style gives [].
    QTest::newRow("none") << FontStyles() << QStringLiteral("[]");
    QTest::newRow("bold") << FontStyles(FontStyle::Bold) << QStringLiteral("[fsBold]");
    QTest::newRow("italic, strikeout")
        << (FontStyle::Italic | FontStyle::StrikeOut) << QStringLiteral("[fsItalic,fsStrikeOut]");
    QTest::newRow("bold, underline")
        << (FontStyle::Underline | FontStyle::Bold) << QStringLiteral("[fsBold,fsUnderline]");
    QTest::newRow("all four") << (FontStyle::Bold | FontStyle::Italic | FontStyle::Underline |
                                  FontStyle::StrikeOut)
                              << QStringLiteral("[fsBold,fsItalic,fsUnderline,fsStrikeOut]");
}

void TestSettingsFile::testFontStyleToText()
{
    QFETCH(FontStyles, style);
    QFETCH(QString, text);
    QCOMPARE(fontStyleToText(style), text);
    // Parsing the text gives back the same flags, so every row is also a round trip.
    QCOMPARE(textToFontStyle(text), style);
}

void TestSettingsFile::testTextToFontStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FontStyles>("style");

    // The words are found anywhere and only in their exact case: no brackets are needed, fsbold is
    // not matched, and a word inside other text or repeated still counts once.
    QTest::newRow("words in any order, no brackets")
        << QStringLiteral("fsUnderline fsBold") << (FontStyle::Bold | FontStyle::Underline);
    QTest::newRow("lower-case b") << QStringLiteral("[fsbold]") << FontStyles();
    QTest::newRow("empty") << QString() << FontStyles();
    QTest::newRow("inside other text") << QStringLiteral("xfsStrikeOutx,fsItalicfsItalic")
                                       << (FontStyle::StrikeOut | FontStyle::Italic);
}

void TestSettingsFile::testTextToFontStyle()
{
    QFETCH(QString, text);
    QFETCH(FontStyles, style);
    QCOMPARE(textToFontStyle(text), style);
}

void TestSettingsFile::testFontSettingIsWrittenAsFourKeysInOrderAndReadsBack()
{
    SettingsFile ini(iniPath());
    FontSetting font;
    font.name = QStringLiteral("楷体");
    font.size = 14;
    // 255 + 256 × 128 = 33023, the number written as FontColor.
    font.color = 255 + 256 * 128; // red 255, green 128
    font.style = FontStyle::Bold | FontStyle::Underline;
    QString error;
    // Four keys, the prefix followed by _Fontname, _FontSize, _FontColor and _FontStyle, written
    // in that order with the name in GBK.
    QVERIFY(writeFontSetting(ini, QStringLiteral("fKSXX"), font, &error));
    QCOMPARE(readRaw(), QByteArray("[Option]\r\n"
                                   "fKSXX_Fontname=\xbf\xac\xcc\xe5\r\n"
                                   "fKSXX_FontSize=14\r\n"
                                   "fKSXX_FontColor=33023\r\n"
                                   "fKSXX_FontStyle=[fsBold,fsUnderline]\r\n"));

    // Reads back with a lower-case prefix, relying on keys matching in any case.
    const FontSetting back = readFontSetting(ini, QStringLiteral("fksxx"), FontSetting());
    QCOMPARE(back.name, font.name);
    QCOMPARE(back.size, font.size);
    QCOMPARE(back.color, font.color);
    QCOMPARE(back.style, font.style);
}

void TestSettingsFile::testAbsentFontSettingGivesTheDefaults()
{
    // Only FontSize is present, and it is not an integer, so every field, size included, takes its
    // default.
    writeRaw("[Option]\r\nfGYMC_FontSize=junk\r\n");
    FontSetting defaults;
    defaults.name = QStringLiteral("黑体");
    defaults.size = 16;
    defaults.color = 7;
    defaults.style = FontStyle::Italic;
    const FontSetting font =
        readFontSetting(SettingsFile(iniPath()), QStringLiteral("fGYMC"), defaults);
    QCOMPARE(font.name, defaults.name);
    QCOMPARE(font.size, 16);
    QCOMPARE(font.color, 7);
    QCOMPARE(font.style, FontStyles(FontStyle::Italic));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
