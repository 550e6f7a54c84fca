/*
 * Makes, lists, prunes and restores copies of a file bank that are kept beside it. findBackups
 * reads the bank's folder for names of the form prefix, stamp and optional "-n", and orders them
 * newest first. newBackupPath uses that list to pick a name later than every copy of the current
 * second. QuestionBank::backUp writes a copy through a prepared SQLite statement and then trims
 * the set to BackupsKept. restoreBackup stages the chosen copy in a temporary folder, makes a
 * safety copy through backUp, then overwrites the open bank with SQLite's online backup. Every
 * public entry skips or refuses a bank on a server.
 */
#include "bank/bankbackup.h"

#include "bank/banklocation.h"
#include "bank/questionbank.h"
#include "bank/sqlitesupport.h"
#include "bank/statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Second precision, and the same format parses the stamp back out of a name, so a time written
// into a name compares equal to the one read from it.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");

int prepare(sqlite3 *db, QStringView statement, sqlite3_stmt **query)
{
    // The length is in bytes, so UTF-16 units count two each.
    return sqlite3_prepare16_v2(db, statement.utf16(), int(statement.size() * 2), query, nullptr);
}

QString backupPrefix(const QString &bankPath)
{
    // For example, a bank "/x/tkb.mdb" gives "tkb.mdb.bak-", and every copy's file name starts
    // with it.
    return QFileInfo(bankPath).fileName() + QStringLiteral(".bak-");
}

// Counted on a read-only connection that takes no locks: the copy is never written.
int countQuestions(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // immutable=1 tells SQLite the file cannot change, so it skips locks and journal checks. If
    // opening, preparing or stepping fails, the result stays -1.
    url.setQuery(QStringLiteral("mode=ro&immutable=1"));
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(url.toString(QUrl::FullyEncoded).toUtf8().constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt *query = nullptr;
        if (prepare(db, Sql::CountQuestions, &query) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            count = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
    }
    // Called even when the open failed, since sqlite3_open_v2 may still hand back a handle that
    // must be released.
    sqlite3_close(db);
    return count;
}

QList<BankBackup> findBackups(const QString &bankPath, bool counted)
{
    const QFileInfo bank(bankPath);
    const QString prefix = backupPrefix(bankPath);
    // The wildcard filter below only narrows the list; this pattern decides. "tkb.mdb.bak-<stamp>"
    // has sequence 1 and "tkb.mdb.bak-<stamp>-3" has sequence 3.
    const QRegularExpression name(
        QStringLiteral("^%1(\\d{8}-\\d{6})(?:-(\\d+))?$").arg(QRegularExpression::escape(prefix)));
    QList<BankBackup> backups;
    const QDir dir = bank.absoluteDir();
    for (const QString &file :
         dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch())
            continue;
        BankBackup backup;
        backup.path = dir.filePath(file);
        backup.time = QDateTime::fromString(match.captured(1), StampFormat);
        backup.sequence = match.hasCaptured(2) ? match.captured(2).toInt() : 1;
        // Drops names whose digits are no real time (a month 13) or that carry "-0".
        if (!backup.time.isValid() || backup.sequence < 1)
            continue;
        if (counted)
            backup.questions = countQuestions(backup.path);
        backups.append(backup);
    }
    std::sort(backups.begin(), backups.end(), [](const BankBackup &a, const BankBackup &b) {
        // Newest first; within one second, the higher sequence first.
        return a.time != b.time ? a.time > b.time : a.sequence > b.sequence;
    });
    return backups;
}

// A name no copy has, later than every copy of the same second.
QString newBackupPath(const QString &bankPath)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Formatting and parsing again drops the milliseconds, so now compares equal to times read
    // from names.
    const QDateTime second = QDateTime::fromString(now.toString(StampFormat), StampFormat);
    int sequence = 0;
    for (const BankBackup &backup : findBackups(bankPath, false)) {
        if (backup.time == second)
            sequence = std::max(sequence, backup.sequence);
    }
    QString path = QFileInfo(bankPath).absolutePath() + QLatin1Char('/') + backupPrefix(bankPath) +
                   now.toString(StampFormat);
    // If no copy exists in this second, the name gets no suffix. If there is a plain one (sequence
    // 1), it gets "-2"; after a "-2", it gets "-3".
    if (sequence > 0)
        path += QStringLiteral("-%1").arg(sequence + 1);
    return path;
}

// Why a copy could not be written, in words a teacher can act on.
QString writeFailure(int code)
{
    // Extended result codes keep the primary code in the low byte. An empty result makes the
    // caller show the engine's text alone.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满。");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("题库所在的文件夹是只读的，或没有写入的权限。");
    case SQLITE_IOERR:
        return QStringLiteral("写入时发生磁盘错误。");
    default:
        return QString();
    }
}

} // namespace

const QString ServerBankNotCopied =
    QStringLiteral("题库在服务器上，本程序不为它做备份：删除的题只能从服务器的备份找回"
                   "（由管理服务器的老师负责）。");

QList<BankBackup> bankBackups(const QString &bankPath)
{
    if (BankLocation::isServer(bankPath))
        return {};
    // Counted, so each copy is opened once to report how many questions it holds.
    return findBackups(bankPath, true);
}

bool QuestionBank::backUp(QString *error, const QString &spare)
{
    // Success, so that callers go on to the destructive command.
    if (m_server)
        return true;
    sqlite3 *db = BankSql::handle(database());
    if (!db)
        return failed(error, 0, QStringLiteral("题库未打开"));
    sqlite3_stmt *query = nullptr;
    int rc = prepare(db, Sql::HasQuestions, &query);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(query);
    // A statement that fails to prepare or step leaves rc other than SQLITE_ROW and is reported
    // below.
    const bool empty = rc == SQLITE_ROW && sqlite3_column_int(query, 0) == 0;
    sqlite3_finalize(query);
    if (rc != SQLITE_ROW)
        return failed(error, sqlite3_errcode(db), BankSql::engineText(db));
    // Nothing to go back to, and it would push a useful copy out.
    if (empty)
        return true;

    // The target path is bound as parameter 1, and SQLITE_TRANSIENT makes SQLite take its own copy
    // of the bytes.
    const QString target = newBackupPath(m_path);
    const QByteArray targetName = target.toUtf8();
    rc = prepare(db, Sql::CopyBankInto, &query);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(query, 1, targetName.constData(), int(targetName.size()),
                          SQLITE_TRANSIENT);
        rc = sqlite3_step(query);
    }
    sqlite3_finalize(query);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(db);
        const QString text = BankSql::engineText(db);
        // A partly written copy is deleted, so that it is never listed as a backup.
        QFile::remove(target);
        const QString why = writeFailure(code);
        return failed(error, code,
                      QStringLiteral("无法写入题库的备份 %1：%2")
                          .arg(QFileInfo(target).fileName(),
                               why.isEmpty() ? text : why + QStringLiteral("（%1）").arg(text)));
    }
    // Older copies go, but never the one just written (a clock set back would
    // sort it last) nor the one about to be restored.
    const auto same = [](const QString &a, const QString &b) {
        return !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
    };
    // Starts at 1 for the copy just written. With BackupsKept 5, the four newest other copies stay
    // and the rest are removed; spare stays in addition. An empty spare matches nothing, because
    // same rejects an empty b.
    qsizetype kept = 1;
    for (const BankBackup &copy : findBackups(m_path, false)) {
        if (same(copy.path, target) || same(copy.path, spare))
            continue;
        if (kept < BackupsKept)
            ++kept;
        else
            QFile::remove(copy.path);
    }
    return true;
}

bool QuestionBank::restoreBackup(const QString &copyPath, QString *error)
{
    if (m_server)
        return failed(error, 0,
                      QStringLiteral("题库在服务器上，不能从备份文件恢复，题库未做任何改动；"
                                     "请找管理服务器的老师从服务器的备份恢复。"));
    sqlite3 *db = BankSql::handle(database());
    if (!db)
        return failed(error, 0, QStringLiteral("题库未打开"));
    const QString name = QFileInfo(copyPath).fileName();
    const auto refused = [&](const QString &why) {
        return failed(error, 0,
                      QStringLiteral("无法恢复备份 %1，题库未做任何改动：%2").arg(name, why));
    };
    // Opened in a copy of its own: opening may upgrade it, the chosen file
    // stays as it is, and making the safety copy below cannot prune it away.
    QTemporaryDir work(QFileInfo(m_path).absolutePath() + QStringLiteral("/.tkb-restore-XXXXXX"));
    if (!work.isValid())
        return refused(work.errorString());
    const QString staged = work.filePath(QStringLiteral("tkb.mdb"));
    QFile source(copyPath);
    if (!source.copy(staged))
        return refused(source.errorString());
    // Owner read and write, so that a copy whose file is read-only can still be opened and
    // upgraded.
    QFile::setPermissions(staged, QFile::ReadOwner | QFile::WriteOwner);
    QuestionBank copy;
    QString text;
    if (!copy.open(staged, &text))
        return refused(text);
    // The current bank is saved first, with the chosen file as spare so pruning cannot delete it.
    // If that fails, the bank is not touched, and error was already set by backUp.
    if (!backUp(error, copyPath))
        return false;

    // The online backup writes every page in one transaction of the bank's
    // own connection: WAL, locks and other programs' readers are SQLite's.
    sqlite3 *from = BankSql::handle(copy.database());
    sqlite3_backup *backup = sqlite3_backup_init(db, "main", from, "main");
    if (!backup)
        return failed(error, sqlite3_errcode(db), BankSql::engineText(db));
    // -1 copies all pages in one step. Finish runs whether or not the step succeeded, so the
    // backup object is always released.
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK)
        return failed(error, sqlite3_errcode(db),
                      QStringLiteral("无法恢复备份 %1：%2").arg(name, BankSql::engineText(db)));
    // Prepared against the tables that were just replaced.
    sqlite3_finalize(m_appendStatement);
    // Cleared so that no finalized handle is left in the member.
    m_appendStatement = nullptr;
    return true;
}
