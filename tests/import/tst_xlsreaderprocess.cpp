#include "import/xlsprotocol.h"
#include "import/xlsreaderprocess.h"
#include "import/xlsworkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <freexl.h>

#include <fcntl.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString describe(const std::optional<CellValue> &value)
{
    if (!value)
        return u"fails"_s;
    static const char *const kinds[] = {"empty", "text", "number", "boolean", "date", "error"};
    return QString::fromLatin1(kinds[int(value->kind)]) + u':' + value->toText();
}

template <typename T> QByteArray bytes(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

QByteArray cellHead(quint32 row, quint16 column, quint8 type)
{
    return bytes(quint8(XlsProtocol::RecordCell)) + bytes(row) + bytes(column) + bytes(type);
}

} // namespace

// The reader program's side is played by fake_xls_reader, which behaves as the
// file it is given says.
class TestXlsReaderProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void testTheWorkbookHoldsWhatTheReaderSent_data();
    void testTheWorkbookHoldsWhatTheReaderSent();
    void testAReaderThatDoesNotFinishWellIsRefused_data();
    void testAReaderThatDoesNotFinishWellIsRefused();
    void testAStoppedReaderIsKilled();
    void testTheReaderGetsNoDescriptorOfOurs();
    void testBrokenRecordsAreRefused_data();
    void testBrokenRecordsAreRefused();
    void testOpeningWordsTheReadersFailure_data();
    void testOpeningWordsTheReadersFailure();
    void testTheReaderIsFoundWithoutASetting();

private:
    QString file(const QByteArray &mode);

    QTemporaryDir m_dir;
};

void TestXlsReaderProcess::init()
{
    setXlsReaderProgram(QStringLiteral(FAKE_XLS_READER));
}

void TestXlsReaderProcess::cleanupTestCase()
{
    setXlsReaderProgram({});
}

// A file named after its mode (without a leading signature) holding the mode.
QString TestXlsReaderProcess::file(const QByteArray &mode)
{
    QFile out(m_dir.filePath(QString::fromLatin1(mode.mid(mode.indexOf('\xE1') + 1)) + u".xls"_s));
    if (!out.open(QIODevice::WriteOnly) || out.write(mode) != mode.size())
        return {};
    return out.fileName();
}

void TestXlsReaderProcess::testTheWorkbookHoldsWhatTheReaderSent_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("read");

    QTest::newRow("whole number") << 1 << 1 << u"number:42"_s;
    QTest::newRow("fraction") << 1 << 2 << u"number:3.5"_s;
    QTest::newRow("shared text") << 2 << 1 << u"text:题号"_s;
    QTest::newRow("date") << 2 << 2 << u"date:2024-03-01"_s;
    QTest::newRow("date and time") << 2 << 3 << u"date:2023-09-10 08:30:05"_s;
    QTest::newRow("time") << 2 << 4 << u"date:08:30:00"_s;
    QTest::newRow("date FreeXL could not write") << 2 << 5 << u"text:not a date"_s;
    QTest::newRow("not sent") << 3 << 1 << u"empty:"_s;
}

void TestXlsReaderProcess::testTheWorkbookHoldsWhatTheReaderSent()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, read);

    QString why;
    const auto records = runXlsReader(file("cells"), XlsReaderLimits(), &why);
    QVERIFY2(records, qPrintable(why));
    XlsWorkbook workbook;
    int code = -1;
    QVERIFY(workbook.load(*records, &code));
    QCOMPARE(code, 0);
    QCOMPARE(describe(workbook.cell(row, column, nullptr)), read);
}

void TestXlsReaderProcess::testAReaderThatDoesNotFinishWellIsRefused_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("why");

    const QString fake = QStringLiteral(FAKE_XLS_READER);
    QTest::newRow("crash") << QByteArray("crash") << fake << u"文件已损坏，读取时出错。"_s;
    QTest::newRow("failure") << QByteArray("exit1") << fake << u"文件已损坏，读取时出错。"_s;
    QTest::newRow("hang") << QByteArray("hang") << fake << u"读取超时。"_s;
    QTest::newRow("flood") << QByteArray("flood") << fake << u"工作表的内容超过 1048576 字节。"_s;
    QTest::newRow("no reader program")
        << QByteArray("cells") << m_dir.filePath(u"missing"_s) << u"无法启动 .xls 读取程序"_s;
}

void TestXlsReaderProcess::testAReaderThatDoesNotFinishWellIsRefused()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, program);
    QFETCH(QString, why);

    setXlsReaderProgram(program);
    XlsReaderLimits limits;
    limits.timeoutMs = 300;
    limits.maxBytes = 1 << 20;
    QString reason;
    const auto records = runXlsReader(file(mode), limits, &reason);
    QVERIFY(!records);
    QVERIFY2(reason.startsWith(why), qPrintable(reason));
}

void TestXlsReaderProcess::testAStoppedReaderIsKilled()
{
    // Stopped long before the timeout (an import cancelled in the window).
    std::atomic_bool stop = false;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    XlsReaderLimits limits;
    limits.stop = &stop;
    QString reason;
    const auto records = runXlsReader(file("hang"), limits, &reason);
    stopper.join();
    QVERIFY(!records);
    QCOMPARE(reason, u"读取已取消。"_s);
}

void TestXlsReaderProcess::testTheReaderGetsNoDescriptorOfOurs()
{
    // Whatever this process inherited without close-on-exec passes on, as it
    // would to any program; nothing opened since may.
    QStringList inherited;
    for (const QString &name : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        if (fd > 2 && (::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
            inherited.append(name);
    }
    QFile held(file("descriptors"));
    QVERIFY(held.open(QIODevice::ReadOnly)); // one of ours, open while the reader runs

    QString why;
    const auto records = runXlsReader(held.fileName(), XlsReaderLimits(), &why);
    QVERIFY2(records, qPrintable(why));
    XlsWorkbook workbook;
    int code = 0;
    QVERIFY(workbook.load(*records, &code));
    QStringList open = workbook.cell(1, 1, nullptr)->text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &fd : std::as_const(inherited))
        open.removeOne(fd);
    QCOMPARE(open, QStringList());
}

void TestXlsReaderProcess::testBrokenRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("code");

    const QByteArray end = bytes(quint8(XlsProtocol::RecordEnd));
    const QByteArray text = cellHead(1, 1, FREEXL_CELL_TEXT) + bytes(quint32(3)) + "abc";
    QTest::newRow("a text") << text + end << true << 0;
    QTest::newRow("an error") << bytes(quint8(XlsProtocol::RecordError)) +
                                     bytes(qint32(XlsProtocol::ProtectedCode)) + end
                              << true << int(XlsProtocol::ProtectedCode);
    QTest::newRow("nothing") << QByteArray() << false << 0;
    QTest::newRow("no end") << text << false << 0;
    QTest::newRow("bytes after the end") << text + end + end << false << 0;
    QTest::newRow("cell cut short") << cellHead(1, 1, FREEXL_CELL_INT) + "\1\2" << false << 0;
    QTest::newRow("text longer than what follows")
        << cellHead(1, 1, FREEXL_CELL_TEXT) + bytes(quint32(0xFFFFFFF0)) + "abc" + end << false
        << 0;
    QTest::newRow("unknown cell type") << cellHead(1, 1, 99) + end << false << 0;
    QTest::newRow("unknown record") << QByteArray("\x07") + end << false << 0;
}

void TestXlsReaderProcess::testBrokenRecordsAreRefused()
{
    QFETCH(QByteArray, records);
    QFETCH(bool, loads);
    QFETCH(int, code);

    XlsWorkbook workbook;
    int reported = -1;
    QCOMPARE(workbook.load(records, &reported), loads);
    if (loads)
        QCOMPARE(reported, code);
}

void TestXlsReaderProcess::testOpeningWordsTheReadersFailure_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("error");

    QTest::newRow("FreeXL's error")
        << QByteArray("error") << u"无法将“error.xls”作为工作簿读取：工作簿的共享文本表已损坏。"_s;
    QTest::newRow("crash") << QByteArray("crash")
                           << u"无法将“crash.xls”作为工作簿读取：文件已损坏，读取时出错。"_s;
}

void TestXlsReaderProcess::testOpeningWordsTheReadersFailure()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, error);

    const QString path = file(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + mode);
    QString message;
    QVERIFY(!openWorkbook(path, &message));
    QCOMPARE(message, error);
    QVERIFY(!openWorkbook(path, nullptr)); // the message is optional
}

void TestXlsReaderProcess::testTheReaderIsFoundWithoutASetting()
{
    // Nothing set and none beside this test: the installed reader, never the build tree's.
    setXlsReaderProgram({});
    const QFileInfo program(xlsReaderProgram());
    QCOMPARE(program.fileName(), u"qinghe-xls-reader"_s);
    QVERIFY(program.isAbsolute());
    QVERIFY(program.absoluteFilePath() !=
            QFileInfo(QStringLiteral(QINGHE_BUILD_XLS_READER)).absoluteFilePath());
}

QTEST_GUILESS_MAIN(TestXlsReaderProcess)
#include "tst_xlsreaderprocess.moc"
