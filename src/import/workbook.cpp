/*
 * Implements the cell value type and the names, number texts and dates derived from cells, and
 * picks a workbook reader by content. openWorkbook checks that the path is a regular file and
 * reads its first eight bytes. It then hands the path to openXlsxWorkbook for a zip or to
 * openXlsWorkbook for an OLE compound file; any other start fails at once.
 */
#include "import/workbook.h"

#include "import/readers.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CellValue CellValue::makeText(QString text)
{
    CellValue v;
    v.kind = Kind::Text;
    // A null text is replaced so that toText never hands out a null string.
    v.text = text.isNull() ? QStringLiteral("") : std::move(text);
    return v;
}

CellValue CellValue::makeNumber(double number)
{
    CellValue v;
    v.kind = Kind::Number;
    v.number = number;
    return v;
}

CellValue CellValue::makeBoolean(bool boolean)
{
    CellValue v;
    v.kind = Kind::Boolean;
    v.boolean = boolean;
    return v;
}

CellValue CellValue::makeDate(const QDateTime &dateTime)
{
    CellValue v;
    v.kind = Kind::Date;
    v.dateTime = dateTime;
    return v;
}

CellValue CellValue::makeError(const QString &code)
{
    CellValue v;
    v.kind = Kind::Error;
    v.text = code;
    return v;
}

QString CellValue::toText() &&
{
    if (kind == Kind::Text || kind == Kind::Error)
        return std::move(text);
    // Only Text and Error own a string to move; every other kind is formatted by the const
    // overload.
    return std::as_const(*this).toText();
}

QString CellValue::toText() const &
{
    switch (kind) {
    case Kind::Empty:
        return QStringLiteral("");
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Number:
        return numberText(number);
    case Kind::Boolean:
        return boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Date: {
        const QLocale c = QLocale::c();
        // The date 1899-12-30 marks a time of day alone, as dateTimeFromSerial gives it for
        // serials below 1.
        if (dateTime.date() == QDate(1899, 12, 30))
            return c.toString(dateTime.time(), QStringLiteral("HH:mm:ss"));
        if (dateTime.time() == QTime(0, 0))
            return c.toString(dateTime.date(), QStringLiteral("yyyy-MM-dd"));
        return c.toString(dateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    }
    return QStringLiteral("");
}

QString columnLetters(int column)
{
    QString letters;
    // Bijective base 26 with the column from 1: 27 takes 'A' for (27-1)%26=0, then column
    // (27-1)/26=1 takes another 'A', giving "AA"; 0 or less gives an empty text.
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

QString cellName(int row, int column)
{
    return columnLetters(column) + QString::number(row);
}

QString numberText(double number)
{
    // Zero, negative zero included, reads "0"; infinities and NaN go to QString::number.
    if (number == 0 || !std::isfinite(number))
        return number == 0 ? QStringLiteral("0") : QString::number(number);
    // Whole numbers below 1e15 in size print as integers, 12.0 as "12"; 1e15 itself takes the path
    // below and reads "1000000000000000".
    if (std::trunc(number) == number && std::abs(number) < 1e15)
        return QString::number(qint64(number));
    // Fifteen significant digits, as spreadsheets show them, so that 0.1+0.2 reads
    // 0.3; then written out without an exponent.
    const double shown = QString::number(number, 'g', 15).toDouble();
    return QString::number(shown, 'f', QLocale::FloatingPointShortest);
}

std::optional<QDateTime> dateTimeFromSerial(double serial, bool system1904)
{
    // 9999-12-31 in the 1900 system.
    constexpr double LastSerial = 2958466;
    // Shifted onto the 1900 system's count: 1904 serial 1 becomes day 1463, which the last branch
    // turns into 1904-01-02.
    const double days = system1904 ? serial + 1462 : serial;
    if (!std::isfinite(days) || days < 0 || days >= LastSerial)
        return std::nullopt;
    // Rounding the whole value to the second first lets a time of 23:59:59.6 roll into the next
    // day instead of reaching 24:00.
    const qint64 seconds = std::llround(days * 86400.0);
    const qint64 day = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    QDate date;
    // Tested on serial, not days, so in the 1904 system too a value below 1 stays on 1899-12-30.
    if (serial < 1)
        date = QDate(1899, 12, 30); // a time of day alone
    else if (day < 60)
        date = QDate(1899, 12, 31).addDays(day);
    else if (day == 60)
        date = QDate(1900, 2, 28); // the 1900 system's phantom leap day
    else
        date = QDate(1899, 12, 30).addDays(day);
    // Rounding can carry a serial just below the limit past 9999.
    if (date.year() > 9999)
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString notWorkbookMessage(const QString &path, const QString &why)
{
    return QStringLiteral("无法将“%1”作为工作簿读取：%2").arg(QFileInfo(path).fileName(), why);
}

QString protectedWorkbookMessage(const QString &path)
{
    return notWorkbookMessage(path, QStringLiteral("工作簿受密码保护。"));
}

std::unique_ptr<Workbook> openWorkbook(const QString &path, QString *error,
                                       const std::atomic_bool *stop)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = notWorkbookMessage(path, why);
        return nullptr;
    };
    // Opened without waiting, so that a pipe or a device is refused, not read
    // forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    // The QFile takes over the descriptor and closes it on close().
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return fail(QStringLiteral("它不是普通文件。"));
    // Eight bytes are the length of the OLE signature; a zip needs only its first four.
    const QByteArray head = file.read(8);
    file.close();

    // Both an .xls and a password-protected .xlsx are OLE compound files.
    static const QByteArray Ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QString why;
    std::unique_ptr<Workbook> workbook;
    // The two ways a zip archive can start: with a file entry, or with its end record when it is
    // empty.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        workbook = openXlsxWorkbook(path, &why);
    else if (head == Ole)
        workbook = openXlsWorkbook(path, &why, stop);
    else
        return fail(QStringLiteral("它既不是 .xlsx 也不是 .xls 文件。"));
    // A reader's failure text is passed on as it is, not wrapped by notWorkbookMessage.
    if (!workbook && error)
        *error = why;
    return workbook;
}
