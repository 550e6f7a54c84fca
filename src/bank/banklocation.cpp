/*
 * Tells server locations from file paths by their URL scheme. It checks server URLs, turns them
 * into Qt PostgreSQL connections and into text for windows. Each function trims the location
 * first. Server URLs are parsed strictly in one place, so problem and addServerConnection agree on
 * what is valid.
 */
#include "bank/banklocation.h"

#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString UsageText =
    QStringLiteral("服务器题库的地址应为 postgresql://用户@服务器[:端口]/数据库");

QUrl serverUrl(const QString &location)
{
    // StrictMode marks a malformed URL invalid instead of correcting it.
    return QUrl(location.trimmed(), QUrl::StrictMode);
}

} // namespace

namespace BankLocation {

bool isServer(const QString &location)
{
    const QString text = location.trimmed();
    // Either scheme, in any case, after leading spaces are removed.
    return text.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           text.startsWith(u"postgres://", Qt::CaseInsensitive);
}

QString problem(const QString &location)
{
    if (location.trimmed().isEmpty())
        return QStringLiteral("没有指定题库。");
    // Only emptiness is checked for a file path.
    if (!isServer(location))
        return {};
    const QUrl url = serverUrl(location);
    // "user:@host" names an empty password: refused all the same, it is no place for one.
    if (!url.password().isEmpty() || url.userInfo().contains(u':') ||
        QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return QStringLiteral("题库地址中不能写密码：请把密码放在环境变量 PGPASSWORD 或文件 "
                              "~/.pgpass 中，程序不保存密码。");
    // "/bank" gives "bank". "/" gives an empty name and "/a/b" gives one with a slash, and both
    // are refused below.
    const QString database = url.path().mid(1);
    if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains(u'/'))
        return UsageText + QStringLiteral("，而不是 ") + location.trimmed();
    return {};
}

QString resolve(const QString &given, const QString &stored, const QString &fallback)
{
    // Blank or whitespace-only values count as unset, and the value chosen comes back trimmed. The
    // fallback is returned as given.
    for (const QString &location : {given, qEnvironmentVariable(EnvironmentVariable), stored}) {
        if (!location.trimmed().isEmpty())
            return location.trimmed();
    }
    return fallback;
}

QString displayName(const QString &location)
{
    if (!isServer(location))
        return location;
    const QUrl url = serverUrl(location);
    QString where = url.host();
    if (url.port() > 0)
        where += u':' + QString::number(url.port());
    if (!url.userName().isEmpty())
        where = url.userName() + u'@' + where;
    return url.path().mid(1) + QStringLiteral("（") + where + QStringLiteral("）");
}

bool addServerConnection(const QString &name, const QString &location, QString *error)
{
    // A file path is no server location, so it gets the usage text.
    const QString why = isServer(location) ? problem(location) : UsageText;
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const QUrl url = serverUrl(location);
    QStringList options;
    // Decoded query items go to the driver as "key=value" pairs joined by ';'. For example,
    // "?sslmode=require" becomes "sslmode=require".
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        options.append(key + u'=' + value);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    db.setUserName(url.userName());
    db.setDatabaseName(url.path().mid(1));
    db.setConnectOptions(options.join(u';'));
    return true;
}

QString serverLocation(const QString &user, const QString &host, int port, const QString &database)
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user.trimmed());
    url.setHost(host.trimmed());
    if (port > 0)
        url.setPort(port);
    url.setPath(u'/' + database.trimmed());
    return url.toString();
}

} // namespace BankLocation
