#include "import/workbook.h"
#include "import/xlsreaderprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString Xls = QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xls");
const QString LibreOfficeXlsx = QStringLiteral(QINGHE_TEST_DATA_DIR "/questions.xlsx");

// The reader program runs without its memory limit under AddressSanitizer,
// which reserves far more address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ReaderMemoryLimited = false;
#elif defined(__has_feature)
constexpr bool ReaderMemoryLimited = !__has_feature(address_sanitizer);
#else
constexpr bool ReaderMemoryLimited = true;
#endif

QString readCell(Workbook &workbook, int row, int column)
{
    QString error;
    const auto value = workbook.cell(row, column, &error);
    if (!value)
        return u"fails:"_s + error;
    static const char *const kinds[] = {"empty", "text", "number", "boolean", "date", "error"};
    return QString::fromLatin1(kinds[int(value->kind)]) + u':' + value->toText();
}

} // namespace

// The fixtures were written by LibreOffice (tests/data/make_fixtures.py); the
// .xlsx twin checks that both readers agree on a workbook neither wrote.
class TestXlsReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setXlsReaderProgram(QStringLiteral(QINGHE_BUILD_XLS_READER)); }
    void testReadsTheCellsOfTheFirstWorksheet_data();
    void testReadsTheCellsOfTheFirstWorksheet();
    void testRefusesABrokenFile_data();
    void testRefusesABrokenFile();
    void testRefusesWhatIsNotARegularFile_data();
    void testRefusesWhatIsNotARegularFile();
};

void TestXlsReader::testReadsTheCellsOfTheFirstWorksheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("read");

    for (const QString &file : {Xls, LibreOfficeXlsx}) {
        const QByteArray tag = file.endsWith(u".xls") ? "xls " : "xlsx ";
        const auto row = [&](const char *name, int r, int c, const QString &read) {
            QTest::newRow(QByteArray(tag + name).constData()) << file << r << c << read;
        };
        row("heading", 1, 3, u"text:题型"_s);
        row("Chinese text", 2, 4, u"text:下列单位中，属于力的单位的是（  ）"_s);
        row("superscript text", 4, 4, u"text:光在真空中的传播速度约为3×10⁸ m/s。"_s);
        row("number 题号 written as text", 2, 1, u"text:1"_s);
        row("marker", 2, 16, u"text:对"_s);
        row("answer text for unequal", 3, 17, u"text:×"_s);
        row("empty option", 2, 11, u"empty:"_s);
        row("end of data", 7, 3, u"empty:"_s);
        row("whole number", 2, 20, u"number:12"_s);
        row("fraction", 3, 20, u"number:3.5"_s);
        row("date", 4, 20, u"date:2024-03-01"_s);
        row("date and time", 5, 20, u"date:2023-09-10 08:30:05"_s);
        row("time", 6, 20, u"date:08:30:00"_s);
        row("truth value as LibreOffice stores it", 7, 20, u"number:1"_s);
        row("blank", 9, 20, u"empty:"_s);
        row("outside the used range", 70000, 30, u"empty:"_s);
    }
    // The .xls reader cannot see formula results; the .xlsx reader can.
    QTest::newRow("xls formula") << Xls << 11 << 20 << u"empty:"_s;
    QTest::newRow("xlsx formula") << LibreOfficeXlsx << 11 << 20 << u"number:42"_s;
    QTest::newRow("xlsx formula text") << LibreOfficeXlsx << 12 << 20 << u"text:甲乙"_s;
    QTest::newRow("xlsx formula error") << LibreOfficeXlsx << 8 << 20 << u"error:#DIV/0!"_s;
}

void TestXlsReader::testReadsTheCellsOfTheFirstWorksheet()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, read);

    QString error;
    const auto workbook = openWorkbook(file, &error);
    QVERIFY2(workbook, qPrintable(error));
    QCOMPARE(readCell(*workbook, row, column), read);
    QCOMPARE(readCell(*workbook, 1, 1), u"text:题号"_s); // not the second sheet's 第二张表
}

void TestXlsReader::testRefusesABrokenFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty for any

    QFile in(Xls);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    QByteArray scrambled = whole;
    for (qsizetype i = 512; i < scrambled.size(); i += 3)
        scrambled[i] = char(scrambled[i] ^ 0xA5);

    // The root entry's stream size made near 4 GB: FreeXL allocates it whole
    // (found by fuzzing), which the reader's memory limit refuses. The root is
    // the first entry of the directory, whose first 512-byte sector the header
    // names at 0x30; the size is at 0x78 in the entry.
    quint32 directorySector = 0;
    std::memcpy(&directorySector, whole.constData() + 0x30, sizeof directorySector);
    const qsizetype rootEntry = (qsizetype(directorySector) + 1) * 512;
    QVERIFY(rootEntry + 0x80 <= whole.size());
    QByteArray hugeStream = whole;
    hugeStream[rootEntry + 0x7B] = char(0xF2);

    QFile damaged(QStringLiteral(QINGHE_TEST_DATA_DIR "/damaged.xls"));
    QVERIFY(damaged.open(QIODevice::ReadOnly));

    QTest::newRow("truncated") << whole.left(whole.size() / 2) << QString();
    QTest::newRow("header only") << whole.left(512) << QString();
    QTest::newRow("scrambled") << scrambled << QString();
    QTest::newRow("record length that crashes FreeXL") << damaged.readAll() << QString();
    QTest::newRow("stream of 4 GB")
        << hugeStream << (ReaderMemoryLimited ? u"内存不足"_s : QString());
}

void TestXlsReader::testRefusesABrokenFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QFile out(dir.filePath(u"broken.xls"_s));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    QString error;
    QVERIFY(!openWorkbook(out.fileName(), &error));
    QVERIFY2(error.contains(u"“broken.xls”作为工作簿读取"), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestXlsReader::testRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("pipe") << u"pipe"_s; // made by the test, as nobody writes to it
    QTest::newRow("endless device") << u"/dev/zero"_s;
    QTest::newRow("folder") << QStringLiteral(QINGHE_TEST_DATA_DIR);
}

// Whatever their content, for neither reader may wait on them or read forever.
void TestXlsReader::testRefusesWhatIsNotARegularFile()
{
    QFETCH(QString, path);

    QTemporaryDir dir;
    if (path == u"pipe") {
        path = dir.filePath(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    QString error;
    QVERIFY(!openWorkbook(path, &error));
    QVERIFY2(error.endsWith(u"作为工作簿读取：它不是普通文件。"), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "tst_xlsreader.moc"
