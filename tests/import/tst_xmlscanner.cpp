// The scanner hands on what expat hands on, or gives up; never anything else.

#include "fixtures.h"

#include "import/xmlparser.h"
#include "import/xmlscanner.h"
#include "import/ziparchive.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Writes down every item; text pieces are joined, as every handler joins them.
class Recorder : public XmlHandler
{
public:
    // Items in arrival order: "<name a=v ..." for a start tag, "</name" for an end tag, and
    // "text:..." for the text gathered since the previous tag. The expat run and the scanner run
    // are compared on this list.
    QStringList items;
    // When set, each tag handler asks its caller to pause right after recording, so the scanner's
    // resume path runs once for every tag.
    bool suspendEach = false;

    void startElement(const char *name, const char **attributes) override
    {
        QString item = u"<"_s + QString::fromUtf8(name);
        // attributes alternates name and value and ends with a null pointer, so it steps two at a
        // time; the plain sheet's cell yields "<c r=A1 t=s".
        for (; *attributes; attributes += 2)
            item += u" "_s + QString::fromUtf8(attributes[0]) + u"="_s +
                    QString::fromUtf8(attributes[1]);
        add(item);
        if (suspendEach)
            suspend();
    }
    void endElement(const char *name) override
    {
        add(u"</"_s + QString::fromUtf8(name));
        if (suspendEach)
            suspend();
    }
    // Text may come in any number of pieces. They are gathered as raw bytes and decoded only in
    // add, so a UTF-8 character split between pieces is decoded whole.
    void characters(const char *data, int length) override { m_text += QByteArray(data, length); }

private:
    void add(const QString &item)
    {
        // Pending text is written just before the next tag, so the record does not depend on how
        // the text was split.
        if (!m_text.isEmpty())
            items.append(u"text:"_s + QString::fromUtf8(m_text));
        m_text.clear();
        items.append(item);
    }
    QByteArray m_text;
};

// Element names handed to the scanner. The "unknown element" row uses foo, which is not among
// them, and expects the scanner to give up.
const std::vector<std::string_view> Names{"worksheet", "sheetData", "row", "c", "v", "is", "t"};

} // namespace

class TestXmlScanner : public QObject
{
    Q_OBJECT

private slots:
    void testReadsWhatExpatReads_data();
    void testReadsWhatExpatReads();

private:
    QTemporaryDir m_dir;
};

void TestXmlScanner::testReadsWhatExpatReads_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("scanned"); // or given up, for expat to read

    // 300 * 1024 = 307,200 bytes of a single letter.
    const QByteArray big(300 * 1024, 'x');                         // past one piece of input
    // "中文" is six UTF-8 bytes, so 50,000 repeats make 300,000 bytes of three-byte characters.
    const QByteArray chinese = QByteArray("中文").repeated(50000); // a character across pieces
    QTest::newRow("plain sheet")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<worksheet xmlns=\"urn:m\"><sheetData><row r=\"1\"><c r=\"A1\" t='s'>"
                      "<v>0</v></c><c r=\"B1\"/></row></sheetData></worksheet>")
        << true;
    QTest::newRow("references")
        << QByteArray("<worksheet><c><t>a&amp;b&lt;&gt;&quot;&apos;&#20013;&#x6587;&#10;</t></c>"
                      "</worksheet>")
        << true;
    QTest::newRow("prefixed names")
        << QByteArray("<x:worksheet xmlns:x=\"urn:m\"><x:c x:r=\"A1\">1</x:c ></x:worksheet>")
        << true;
    QTest::newRow("long text") << "<worksheet><t>" + big + "</t></worksheet>" << true;
    QTest::newRow("long Chinese text") << "<worksheet><t>" + chinese + "</t></worksheet>" << true;
    QTest::newRow("spaces in tags")
        << QByteArray("<worksheet\n  a = \"1\"\tb='2' ><c/></worksheet >") << true;
    QTest::newRow("no declaration, no elements") << QByteArray("<worksheet/>") << true;

    QTest::newRow("comment") << QByteArray("<worksheet><!-- x --></worksheet>") << false;
    QTest::newRow("CDATA") << QByteArray("<worksheet><t><![CDATA[x]]></t></worksheet>") << false;
    QTest::newRow("DOCTYPE") << QByteArray("<!DOCTYPE worksheet><worksheet/>") << false;
    QTest::newRow("unknown element") << QByteArray("<worksheet><foo/></worksheet>") << false;
    QTest::newRow("mismatched tag") << QByteArray("<worksheet><c></t></worksheet>") << false;
    QTest::newRow("truncated") << QByteArray("<worksheet><c>1</c>") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("<worksheet><t>\xE4\xB8</t></worksheet>") << false;
    QTest::newRow("carriage return in text")
        << QByteArray("<worksheet><t>a\r\nb</t></worksheet>") << false;
    QTest::newRow("duplicate attribute") << QByteArray("<worksheet a=\"1\" a=\"2\"/>") << false;
    QTest::newRow("attributes without space") << QByteArray("<worksheet a=\"1\"b=\"2\"/>") << false;
    QTest::newRow("reference in an attribute") << QByteArray("<worksheet a=\"&amp;\"/>") << false;
    QTest::newRow("unknown entity") << QByteArray("<worksheet><t>&nbsp;</t></worksheet>") << false;
    QTest::newRow("character reference to nothing")
        << QByteArray("<worksheet><t>&#1;</t></worksheet>") << false;
    // 0x10000003C keeps 0x3C, the code of <, in its low 32 bits; the row expects the scanner to
    // give up rather than produce that character.
    QTest::newRow("hex reference wrapping to <")
        << QByteArray("<worksheet><t>&#x10000003C;</t></worksheet>") << false;
    // 4294967356 is 2^32 + 60, and 60 is the code of <.
    QTest::newRow("decimal reference wrapping to <")
        << QByteArray("<worksheet><t>&#4294967356;</t></worksheet>") << false;
    QTest::newRow("end of CDATA in text")
        << QByteArray("<worksheet><t>]]></t></worksheet>") << false;
    QTest::newRow("other encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet/>") << false;
    QTest::newRow("standalone in capitals")
        << QByteArray("<?xml version=\"1.0\" standalone=\"YES\"?><worksheet/>") << false;
    QTest::newRow("two roots") << QByteArray("<worksheet/><worksheet/>") << false;
    QTest::newRow("text after the root") << QByteArray("<worksheet/>x") << false;
    // Forty c elements opened and never closed.
    QTest::newRow("deep nesting") << QByteArray("<c>").repeated(40) << false;
}

void TestXmlScanner::testReadsWhatExpatReads()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, scanned);
    // Every row writes the same archive path in the shared temporary directory, replacing the
    // previous row's archive.
    const QString file = m_dir.filePath(u"a.zip"_s);
    QVERIFY(fixtures::writeZip(file, {{u"a.xml"_s, xml}}));

    // Each row runs twice, once straight through and once pausing after every tag, with a new
    // archive handle each time.
    for (const bool suspendEach : {false, true}) {
        ZipArchive zip;
        QString error;
        QVERIFY2(zip.open(file, &error), qPrintable(error));
        Recorder byExpat;
        byExpat.suspendEach = suspendEach;
        // Expat's result is the reference to compare against; its error text is used only in the
        // failure message below.
        const bool expatRead = parsePart(zip, u"a.xml"_s, &byExpat, &error);

        Recorder byScanner;
        byScanner.suspendEach = suspendEach;
        XmlScanner scanner(&byScanner, Names);
        // The scanner opens its own stream of the same entry, so the expat pass has not consumed
        // it.
        const auto entry = openPart(zip, u"a.xml"_s, &error);
        QVERIFY(entry);
        XmlScanner::Status status;
        // Suspended means the handler paused; calling scan again continues from there, so the loop
        // ends only on Finished or GaveUp.
        do
            status = scanner.scan(*entry, &error);
        while (status == XmlScanner::Status::Suspended);

        // Finished must come exactly for the rows marked scanned.
        QCOMPARE(status == XmlScanner::Status::Finished, scanned);
        if (scanned) {
            // Expat must also accept every scanned row before the two records are compared.
            QVERIFY2(expatRead, qPrintable(error));
            QCOMPARE(byScanner.items, byExpat.items);
        } else {
            QCOMPARE(status, XmlScanner::Status::GaveUp);
            // Whatever it read before giving up is what expat read first.
            QCOMPARE(byScanner.items, byExpat.items.mid(0, byScanner.items.size()));
        }
    }
}

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_xmlscanner.moc"
